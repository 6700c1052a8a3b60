/*
 * Converts between the ini file and HardcopySettings. Reading starts from the struct's defaults,
 * lays the file's values over them and then limits or replaces numbers that are out of range.
 * Writing loads the file again, sets its keys in the loaded data and saves that. Both directions
 * resolve folders against the same base, so they need the same program directory.
 */
#include "hardcopy/core/hc_settings.h"

#include <algorithm>
#include <cstdio>

#include "applink/app_path.h"
#include "platform/window_place.h"
#include "platform/ini.h"
#include "seriallink/baud_rates.h"

namespace {

// "a,b" or "a,b,c": the numbers found; the others keep their values.
void read_numbers(const IniFile& ini, const char* key, std::initializer_list<int*> out)
{
    // A missing key gives an empty text: the loop looks at one empty part and returns, as there is
    // no comma.
    std::string text = ini_get_string(ini, HC_SETTINGS_SECTION, key, "");
    size_t pos = 0;
    for (int* v : out) {
        if (pos > text.size())
            return;
        size_t comma = text.find(',', pos);
        std::string part =
            text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int n = 0;
        // A part that does not parse leaves its number alone, but later parts keep their position:
        // "x,60" still sets the second number to 60.
        if (ini_parse_int(part, &n))
            *v = n;
        if (comma == std::string::npos)
            return;
        pos = comma + 1;
    }
}

bool read_flag(const IniFile& ini, const char* key, bool def)
{
    // Any number but 0 counts as true, so 2 or -1 switches a flag on.
    return ini_get_int(ini, HC_SETTINGS_SECTION, key, def ? 1 : 0) != 0;
}

int normal_angle(int a)
{
    // Angles are not wrapped: 450 and -90 both become 0.
    return a == 90 || a == 180 || a == 270 ? a : 0;
}

std::string numbers(std::initializer_list<int> v)
{
    // The comma goes in only once s holds something, so {1, 921600} becomes "1,921600", the form
    // read_numbers splits.
    std::string s;
    for (int n : v)
        s += (s.empty() ? "" : ",") + std::to_string(n);
    return s;
}

// A rate of the list the suite offers; another takes its default and is told.
void check_rate(int& rate, int def, const char* key, std::vector<std::string>& unusable)
{
    if (baud_rate_listed(rate))
        return;
    // The message quotes the refused rate, so it must be built before rate is overwritten.
    unusable.push_back(std::string(key) + ": " + std::to_string(rate) +
                       " is no baud rate of the list, " + std::to_string(def) + " is used");
    rate = def;
}

// The base of relative folders, with its trailing separator.
std::string base_of(const std::string& dir)
{
    // An empty dir stays empty; a separator added to it would make it the root directory.
    return dir.empty() || dir.back() == '/' ? dir : dir + '/';
}

}  // namespace

HardcopySettings hc_settings_read(const std::string& path, const std::string& dir)
{
    const std::string program_dir = base_of(dir);
    HardcopySettings s;
    IniFile ini;
    ini_load(ini, path);
    const char* sec = HC_SETTINGS_SECTION;
    read_numbers(ini, "DialogPos", {&s.dialog_x, &s.dialog_y});
    read_numbers(ini, "PreviewPos", {&s.preview_x, &s.preview_y});
    // Places within what a window system takes (brought onto the screen when used).
    for (int* c : {&s.dialog_x, &s.dialog_y, &s.preview_x, &s.preview_y})
        *c = window_coord(*c);
    s.save_name = ini_get_string(ini, sec, "SaveName", "").substr(0, 512);
    s.save_path = app_absolute_path(ini_get_string(ini, sec, "SavePath", ".\\"), program_dir);
    s.frame_name = ini_get_string(ini, sec, "FrameName", "").substr(0, 512);
    s.frame_path =
        app_absolute_path(ini_get_string(ini, sec, "FramePath", ".\\Hardcopy_pic\\"), program_dir);
    s.port_name = ini_get_string(ini, sec, "Portname", "manual").substr(0, 255);
    // The default in the lookup does not cover a name that comes back empty, so that is caught
    // here.
    if (s.port_name.empty())
        s.port_name = "manual";
    s.manual_com = std::clamp(ini_get_int(ini, sec, "manualCOMnr", 1), 1, 256);
    // Both flags start at 1, so "9600" alone under Baudrate leaves the rate enabled. The two keys
    // hold their parts in opposite order: rate then flag for Baudrate, flag then rate for
    // FastReceive.
    int baud_flag = 1, fast = 1;
    read_numbers(ini, "Baudrate", {&s.baud, &baud_flag});
    s.baud_enabled = baud_flag != 0;
    read_numbers(ini, "FastReceive", {&fast, &s.fast_rate});
    s.fast_receive = fast != 0;
    // A fresh object supplies the default rates, because those in s may already hold the file's
    // values.
    const HardcopySettings defaults;
    check_rate(s.baud, defaults.baud, "Baudrate", s.unusable);
    check_rate(s.fast_rate, defaults.fast_rate, "FastReceive", s.unusable);
    s.use_frame = read_flag(ini, "UseFrame", true);
    s.frame_angle = normal_angle(ini_get_int(ini, sec, "FrameAngle", 0));
    s.hardcopy_angle = normal_angle(ini_get_int(ini, sec, "HardcopyAngle", 0));
    s.hardcopy_colour = ini_get_int(ini, sec, "HardcopyColor", 0);
    // An index outside the six entries of HC_SCHEMES goes back to 0 and is not clamped: 6 gives
    // scheme 0, not 5.
    if (s.hardcopy_colour < 0 || s.hardcopy_colour > 5)
        s.hardcopy_colour = 0;
    read_numbers(ini, "LastHardcopy", {&s.last_width, &s.last_height, &s.last_bits});
    // Size and depth stand or fall together: "320,0,8" gives 240 x 128 at 1 bit, and the valid 320
    // is dropped too.
    if (s.last_width < 1 || s.last_width > 4096 || s.last_height < 1 || s.last_height > 4096 ||
        (s.last_bits != 1 && s.last_bits != 4 && s.last_bits != 8 && s.last_bits != 24)) {
        s.last_width = 240;
        s.last_height = 128;
        s.last_bits = 1;
    }
    s.halftone = read_flag(ini, "Halftone", true);
    s.jpg_quality = std::clamp(ini_get_int(ini, sec, "JPGquality", 90), 0, 100);
    s.do_gamma = read_flag(ini, "DoGamma", false);
    s.alpha_threshold = std::clamp(ini_get_int(ini, sec, "AlphaThreshold", 128), 0, 255);
    s.video = read_flag(ini, "Marvexvideo", false);
    return s;
}

bool hc_settings_write(const HardcopySettings& s, const std::string& path, const std::string& dir,
                       PlatformFailure* why)
{
    const std::string program_dir = base_of(dir);
    IniFile ini;
    // Captures ini by reference, so it copies the failure as it stands when called, after the load
    // or the save.
    const auto failed = [&] {
        if (why)
            *why = ini.failure;
        return false;
    };
    if (!ini_load(ini, path)) {
        ini_save(ini);  // refused: the failure says why the file was not read
        return failed();
    }
    ini.path = path;
    const char* sec = HC_SETTINGS_SECTION;
    auto put = [&](const char* key, const std::string& v) { ini_set_string(ini, sec, key, v); };
    put("DialogPos", numbers({s.dialog_x, s.dialog_y}));
    put("PreviewPos", numbers({s.preview_x, s.preview_y}));
    put("SaveName", s.save_name);
    // Must use the base that the reader uses, or a relative folder would come back as a different
    // absolute one.
    put("SavePath", app_relative_path(s.save_path, program_dir));
    put("FrameName", s.frame_name);
    put("FramePath", app_relative_path(s.frame_path, program_dir));
    put("Portname", s.port_name);
    put("manualCOMnr", std::to_string(s.manual_com));
    put("Baudrate", numbers({s.baud, s.baud_enabled ? 1 : 0}));
    put("FastReceive", numbers({s.fast_receive ? 1 : 0, s.fast_rate}));
    put("UseFrame", std::to_string(s.use_frame ? 1 : 0));
    put("FrameAngle", std::to_string(s.frame_angle));
    put("HardcopyAngle", std::to_string(s.hardcopy_angle));
    put("HardcopyColor", std::to_string(s.hardcopy_colour));
    put("LastHardcopy", numbers({s.last_width, s.last_height, s.last_bits}));
    put("Halftone", std::to_string(s.halftone ? 1 : 0));
    put("JPGquality", std::to_string(s.jpg_quality));
    put("Marvexvideo", std::to_string(s.video ? 1 : 0));
    // failed() runs only when the save returns false, so why stays untouched on success.
    return ini_save(ini) || failed();
}
