// Feeds arbitrary bytes to the bitmap editor's reader of PixelForge.ini. What must hold: the
// values read come back unchanged through the writer and a second read, the recent list keeps
// its 8 entries, the main window's rectangle stays within window coordinates, and the file
// name a second start looks for is built from any argument.
#include "pixelforge/core/bme_files.h"
#include "pixelforge/core/bme_settings.h"
#include "platform/ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    IniFile ini;
    ini_parse(ini, bytes);
    RecentFiles recent = recent_make(PF_RECENT, PF_RECENT_FIRST_ID);
    int mirror = 0;
    const PixelForgeSettings s = pf_settings_read(ini, "/p/bin/", recent, &mirror);
    if (recent.paths.size() != size_t(PF_RECENT) || recent.labels.size() != size_t(PF_RECENT))
        std::abort();
    IniFile out;
    pf_settings_write(out, s, "/p/bin/", recent);
    RecentFiles again = recent_make(PF_RECENT, PF_RECENT_FIRST_ID);
    const PixelForgeSettings t = pf_settings_read(out, "/p/bin/", again, nullptr);
    if (t.window_pos != s.window_pos || t.max_size != s.max_size || t.filter_nr != s.filter_nr ||
        t.do_rle != s.do_rle || t.remove_border != s.remove_border)
        std::abort();
    const PfWindowRect r = pf_window_rect(s.window_pos);
    if (r.valid && (r.width < 220 || r.height < 120 || r.x < -32768 || r.x > 32767 ||
                    r.y < -32768 || r.y > 32767 || r.width > 32767 || r.height > 32767))
        std::abort();
    bme_instance_title({std::string(bytes.substr(0, 300))});
    return 0;
}
