// Reading and writing PixelForge.ini.
#include "pixelforge/core/bme_settings.h"

#include "applink/app_path.h"
#include "platform/ini.h"
#include "platform/window_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t PATH_MAX_CHARS = 511;
constexpr size_t VALUE_MAX_CHARS = 254;

// The cut applies to what is returned, not to the file. The writer compares against this same cut
// text, so a longer entry that nobody changed still counts as held and stays whole in the file.
std::string read(const IniFile& ini, const char* key, const char* def, size_t limit)
{
    std::string v = ini_get_string(ini, PF_SECTION, key, def);
    if (v.size() > limit)
        v.resize(limit);
    return v;
}

// Fields the text does not supply keep what out held before the call, which put_numbers uses to
// see through short lists.
void read_numbers(const IniFile& ini, const char* key, const char* def, std::span<int> out)
{
    pf_parse_numbers(read(ini, key, def, VALUE_MAX_CHARS), out);
}

std::string numbers(std::span<const int> values)
{
    std::string s;
    for (int v : values)
        s += (s.empty() ? "" : ",") + std::to_string(v);
    return s;
}

// What the writer puts under a key: the file's own text where the reader takes it as the value
// held now (a value nothing changed, such as the place of a dialog that never opened, goes
// back as it was stored), else the value written anew.
void put(IniFile& ini, const char* key, const std::string& value, bool held)
{
    // Without the key test, a value equal to the reader's default would count as held and a
    // missing key would never be written.
    if (!(held && ini_has_key(ini, PF_SECTION, key)))
        ini_set_string(ini, PF_SECTION, key, value);
}

void put_numbers(IniFile& ini, const char* key, std::span<const int> values,
                 std::span<const int> defaults)
{
    // Starting from the defaults repeats what the reader does with a short list: "640" under
    // MaxSize reads as 640,800, so values of 640,800 leave that text alone.
    std::vector<int> held(defaults.begin(), defaults.end());
    read_numbers(ini, key, "", held);
    put(ini, key, numbers(values), std::ranges::equal(held, values));
}

// def has to be the default pf_settings_read uses for the key, or the comparison would judge the
// text by another value than the one the reader got.
void put_int(IniFile& ini, const char* key, int value, int def)
{
    put(ini, key, std::to_string(value), ini_get_int(ini, PF_SECTION, key, def) == value);
}

// A folder as the file names it where that is the same folder, else relative to the program.
void put_folder(IniFile& ini, const char* key, const std::string& folder,
                const std::string& program_dir)
{
    put(ini, key, app_relative_path(folder, program_dir),
        app_absolute_path(read(ini, key, "", PATH_MAX_CHARS), program_dir) == folder);
}

}  // namespace

// Stops at the first field that ini_parse_int refuses, so that field and those after it keep their
// old values. Numbers beyond out.size() are ignored.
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
        // After a trailing comma pos equals text.size(), where substr still gives an empty view
        // instead of throwing.
        pos = comma + 1;
    }
}

PfWindowRect pf_window_rect(const std::array<int, 5>& w)
{
    PfWindowRect r;
    // Only right and bottom are tested; left and top may be negative, and w[0], the show command,
    // plays no part.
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
    // The literals below repeat the member defaults of PixelForgeSettings. pf_settings_write takes
    // its defaults from there, so change both together.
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
    // mirror may be null, and is only ever set here: with another filter number the caller's value
    // stays.
    if (s.filter_nr[0] == 10 && mirror)
        *mirror = 1;
    for (int k = 0; k < PF_RECENT && size_t(k) < recent.paths.size(); ++k)
        recent.paths[size_t(k)] =
            read(ini, ("File" + std::to_string(k)).c_str(), "", PATH_MAX_CHARS);
    // Has to follow the loop, as the labels are refreshed from the paths just read.
    recent_labels_update(recent);
    return s;
}

void pf_settings_write(IniFile& ini, const PixelForgeSettings& s, const std::string& program_dir,
                       const RecentFiles& recent)
{
    // A default-constructed record stands for the reader's defaults in the held comparisons below.
    const PixelForgeSettings d;
    put_numbers(ini, "WindowPos", s.window_pos, d.window_pos);
    put_numbers(ini, "ColorboxPos", s.colorbox_pos, d.colorbox_pos);
    put_numbers(ini, "MultidibboxPos", s.multidibbox_pos, d.multidibbox_pos);
    put_numbers(ini, "MaxSize", s.max_size, d.max_size);
    put_int(ini, "DoRLE", s.do_rle, d.do_rle);
    put_int(ini, "DoGamma", s.do_gamma, d.do_gamma);
    put_int(ini, "AlphaThreshold", s.alpha_threshold, d.alpha_threshold);
    put_int(ini, "RemoveBorder", s.remove_border, d.remove_border);
    // With no folder set, the file's own LastDataPath entry is left untouched.
    if (!s.last_data_path.empty())
        put_folder(ini, "LastDataPath", s.last_data_path, program_dir);
    put_folder(ini, "HelpPath", s.help_path, program_dir);
    put_numbers(ini, "FilterNr", s.filter_nr, d.filter_nr);
    for (size_t k = 0; k < recent.paths.size() && k < size_t(PF_RECENT); ++k) {
        const std::string key = "File" + std::to_string(k);
        put(ini, key.c_str(), recent.paths[k],
            read(ini, key.c_str(), "", PATH_MAX_CHARS) == recent.paths[k]);
    }
}
