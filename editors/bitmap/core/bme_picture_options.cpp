/*
 * Carries the picture options between the settings file and the picture library: one pair of
 * functions reads and writes the ini section, the other pair turns the options into the loader's
 * and the saver's records. Both ini functions have to use the same key names, or a value written
 * at exit is not found at the next start.
 */
#include "bmecore/bme_picture_options.h"

#include <cstdio>

#include "platform/ini.h"

namespace {

constexpr const char* SECTION = "PixelForge";

}  // namespace

ImgfileEditSettings pixelforge_settings_read(const IniFile& ini)
{
    ImgfileEditSettings s;
    const std::string max_size = ini_get_string(ini, SECTION, "MaxSize", "800,800");
    int w = 0, h = 0;
    char rest = 0;
    // The trailing %c catches anything after the second number: "640, 480" converts two items and
    // is taken, "800,800,3" converts three and is refused. Width and height are replaced together
    // or not at all.
    if (std::sscanf(max_size.c_str(), "%d , %d %c", &w, &h, &rest) == 2 && w >= 1 && h >= 1) {
        s.max_width = w;
        s.max_height = h;
    }
    // The member's default is passed as the fallback, so a missing key leaves it as it was.
    s.do_rle = ini_get_int(ini, SECTION, "DoRLE", s.do_rle);
    s.do_gamma = ini_get_int(ini, SECTION, "DoGamma", s.do_gamma);
    s.alpha_threshold = ini_get_int(ini, SECTION, "AlphaThreshold", s.alpha_threshold);
    s.remove_border = ini_get_int(ini, SECTION, "RemoveBorder", s.remove_border);
    return s;
}

void pixelforge_settings_write(IniFile& ini, const ImgfileEditSettings& s)
{
    ini_set_string(ini, SECTION, "MaxSize",
                   std::to_string(s.max_width) + "," + std::to_string(s.max_height));
    ini_set_int(ini, SECTION, "DoRLE", s.do_rle);
    ini_set_int(ini, SECTION, "DoGamma", s.do_gamma);
    ini_set_int(ini, SECTION, "AlphaThreshold", s.alpha_threshold);
    ini_set_int(ini, SECTION, "RemoveBorder", s.remove_border);
}

ImgfileEditOptions pixelforge_load_options(const PixelForgeSettings& s, PixelForgeNotice notice)
{
    ImgfileEditOptions o;
    o.read.alpha_threshold = s.alpha_threshold;
    o.read.gamma = s.do_gamma;
    o.max_width = s.max_width;
    o.max_height = s.max_height;
    o.remove_border = s.remove_border;
    // The lambda holds its own copy of notice, so the options stay usable after this function
    // returns. Without a notice the callback stays unset.
    if (notice)
        o.on_scale_down = [notice] { notice(PIXELFORGE_TOO_BIG_CAPTION, PIXELFORGE_TOO_BIG_TEXT); };
    return o;
}

ImgfileSaveOptions pixelforge_save_options(const PixelForgeSettings&, int export_filter)
{
    // Each filter sets both layouts: 3 gives 'H' for .h and 'V' for .bas, and a value outside the
    // list gives 'H' for both.
    return ImgfileSaveOptions{.c_layout = export_filter == 1 ? 'V' : 'H',
                              .basic_layout = export_filter == 3 ? 'V' : 'H'};
}
