// Reading and writing PixelForge.ini.
#include "pixelforge/core/bme_settings.h"

#include "applink/app_path.h"
#include "platform/ini.h"
#include "platform/window_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr size_t PATH_MAX_CHARS = 511;
constexpr size_t VALUE_MAX_CHARS = 254;

std::string read(const IniFile& ini, const char* key, const char* def, size_t limit)
{
    std::string v = ini_get_string(ini, PF_SECTION, key, def);
    if (v.size() > limit)
        v.resize(limit);
    return v;
}

void read_numbers(const IniFile& ini, const char* key, const char* def, std::span<int> out)
{
    pf_parse_numbers(read(ini, key, def, VALUE_MAX_CHARS), out);
}

std::string numbers(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

}  // namespace

void pf_parse_numbers(const std::string& text, std::span<int> out)
{
    size_t pos = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        int v = 0;
        if (pos > text.size() || !ini_parse_int(std::string_view(text).substr(pos), &v))
            return;
        out[i] = v;
        const size_t comma = text.find(',', pos);
        if (comma == std::string::npos)
            return;
        pos = comma + 1;
    }
}

PfWindowRect pf_window_rect(const std::array<int, 5>& w)
{
    PfWindowRect r;
    if (w[3] <= 0 || w[4] <= 0)
        return r;
    const WindowRect g =
        window_rect_from_edges(w[1], w[2], w[3], w[4], PF_MIN_WIDTH, PF_MIN_HEIGHT);
    r.valid = true;
    r.x = g.x;
    r.y = g.y;
    r.width = g.width;
    r.height = g.height;
    return r;
}

PixelForgeSettings pf_settings_read(const IniFile& ini, const std::string& program_dir,
                                    RecentFiles& recent, int* mirror)
{
    PixelForgeSettings s;
    read_numbers(ini, "WindowPos", "1, 100,60,550,440", s.window_pos);
    read_numbers(ini, "ColorboxPos", "100,100", s.colorbox_pos);
    read_numbers(ini, "MultidibboxPos", "100,100", s.multidibbox_pos);
    read_numbers(ini, "MaxSize", "800,800", s.max_size);
    s.do_rle = ini_get_int(ini, PF_SECTION, "DoRLE", 2);
    s.do_gamma = ini_get_int(ini, PF_SECTION, "DoGamma", 0);
    s.alpha_threshold = ini_get_int(ini, PF_SECTION, "AlphaThreshold", 128);
    s.remove_border = ini_get_int(ini, PF_SECTION, "RemoveBorder", 4);
    s.help_path =
        app_absolute_path(read(ini, "HelpPath", "..\\Help\\", PATH_MAX_CHARS), program_dir);
    s.last_data_path =
        app_absolute_path(read(ini, "LastDataPath", "..\\Data\\", PATH_MAX_CHARS), program_dir);
    read_numbers(ini, "FilterNr", "11,1", s.filter_nr);
    if (s.filter_nr[0] == 10 && mirror)
        *mirror = 1;
    for (int k = 0; k < PF_RECENT && size_t(k) < recent.paths.size(); ++k)
        recent.paths[size_t(k)] =
            read(ini, ("File" + std::to_string(k)).c_str(), "", PATH_MAX_CHARS);
    recent_labels_update(recent);
    return s;
}

void pf_settings_write(IniFile& ini, const PixelForgeSettings& s, const std::string& program_dir,
                       const RecentFiles& recent)
{
    const auto& w = s.window_pos;
    ini_set_string(ini, PF_SECTION, "WindowPos", numbers({w[0], w[1], w[2], w[3], w[4]}));
    ini_set_string(ini, PF_SECTION, "ColorboxPos", numbers({s.colorbox_pos[0], s.colorbox_pos[1]}));
    ini_set_string(ini, PF_SECTION, "MultidibboxPos",
                   numbers({s.multidibbox_pos[0], s.multidibbox_pos[1]}));
    ini_set_string(ini, PF_SECTION, "MaxSize", numbers({s.max_size[0], s.max_size[1]}));
    ini_set_int(ini, PF_SECTION, "DoRLE", s.do_rle);
    ini_set_int(ini, PF_SECTION, "DoGamma", s.do_gamma);
    ini_set_int(ini, PF_SECTION, "AlphaThreshold", s.alpha_threshold);
    ini_set_int(ini, PF_SECTION, "RemoveBorder", s.remove_border);
    if (!s.last_data_path.empty())
        ini_set_string(ini, PF_SECTION, "LastDataPath",
                       app_relative_path(s.last_data_path, program_dir));
    ini_set_string(ini, PF_SECTION, "HelpPath", app_relative_path(s.help_path, program_dir));
    ini_set_string(ini, PF_SECTION, "FilterNr", numbers({s.filter_nr[0], s.filter_nr[1]}));
    for (size_t k = 0; k < recent.paths.size() && k < size_t(PF_RECENT); ++k)
        ini_set_string(ini, PF_SECTION, "File" + std::to_string(k), recent.paths[k]);
}
