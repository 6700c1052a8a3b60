// The bitmap editor's picture options in its settings file.
#include <cstdio>
#include <string>

#include "imaging/imgfile.h"
#include "platform/ini.h"

namespace {

// Reading and writing use the same section and key names, so written options can be read back. For
// the integer options, the values of a fresh PixelForgeSettings are passed as the fallbacks.
constexpr const char* SECTION = "PixelForge";

}  // namespace

PixelForgeSettings pixelforge_settings_read(const IniFile& ini)
{
    PixelForgeSettings s;
    const std::string max_size = ini_get_string(ini, SECTION, "MaxSize", "800,800");
    int w = 0, h = 0;
    char rest = 0;
    // The final %c catches trailing text: "800,600x" yields 3 conversions and is refused, "800 ,
    // 600" yields 2 and is taken. A refused size leaves both default limits in place.
    if (std::sscanf(max_size.c_str(), "%d , %d %c", &w, &h, &rest) == 2 && w >= 1 && h >= 1) {
        s.max_width = w;
        s.max_height = h;
    }
    s.do_rle = ini_get_int(ini, SECTION, "DoRLE", s.do_rle);
    s.do_gamma = ini_get_int(ini, SECTION, "DoGamma", s.do_gamma);
    s.alpha_threshold = ini_get_int(ini, SECTION, "AlphaThreshold", s.alpha_threshold);
    s.remove_border = ini_get_int(ini, SECTION, "RemoveBorder", s.remove_border);
    return s;
}

void pixelforge_settings_write(IniFile& ini, const PixelForgeSettings& s)
{
    ini_set_string(ini, SECTION, "MaxSize",
                   std::to_string(s.max_width) + "," + std::to_string(s.max_height));
    ini_set_int(ini, SECTION, "DoRLE", s.do_rle);
    ini_set_int(ini, SECTION, "DoGamma", s.do_gamma);
    ini_set_int(ini, SECTION, "AlphaThreshold", s.alpha_threshold);
    ini_set_int(ini, SECTION, "RemoveBorder", s.remove_border);
}
