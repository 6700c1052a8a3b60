/*
 * Turns two INI sections into EditorSettings and back. Positions, fonts and colours go through
 * read_ints, and each parser decides what a short list means. On writing, the text still in the
 * IniFile is parsed again and compared with the setting; if both mean the same the old text stays,
 * otherwise a newly formatted one replaces it. ide_settings_write therefore needs an IniFile
 * holding the values that were read, or there is no old text to keep. Folders are held as text and
 * as absolute paths, and both steps must use the same program folder.
 */
#include "editor_settings.h"

#include "applink/app_path.h"
#include "platform/window_place.h"

#include <algorithm>
#include <cstdio>
#include <vector>

// Up to n integers separated by commas, as "%d,%d,..." reads them: reading stops at the
// first field that holds no number; the fields read are returned.
static std::vector<int> read_ints(const std::string& text, size_t n)
{
    std::vector<int> out;
    size_t pos = 0;
    while (out.size() < n) {
        int v = 0;
        if (!ini_parse_int(std::string_view(text).substr(std::min(pos, text.size())), &v))
            break;
        out.push_back(v);
        // Skip the number itself (blanks, sign, digits) to the comma that follows it.
        size_t i = pos;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        // Blanks are skipped before a number but not after it: "12, 5" gives both numbers, "12 ,5"
        // only 12. Other text after a number likewise ends the list, with that number kept.
        if (i >= text.size() || text[i] != ',')
            break;
        pos = i + 1;
    }
    return out;
}

// Without a pair of quotes the result is the default font. After a quoted face each number is
// optional from the right: "Arial",-13,1 sets height and italic and leaves bold at 0.
EditorFont ide_parse_font(const std::string& text)
{
    EditorFont font;
    if (text.empty() || text[0] != '"')
        return font;
    size_t close = text.find('"', 1);
    if (close == std::string::npos)
        return font;
    EditorFont f;
    f.face = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (rest.empty() || rest[0] != ',')
        return f;  // the face alone: the numbers keep their defaults
    std::vector<int> v = read_ints(rest.substr(1), 3);
    if (v.size() > 0)
        f.height = v[0];
    if (v.size() > 1)
        f.italic = v[1];
    if (v.size() > 2)
        f.bold = v[2];
    return f;
}

// Writes the form ide_parse_font reads; the default font becomes "Courier New",-11,0,0.
std::string ide_format_font(const EditorFont& font)
{
    return "\"" + font.face + "\"," + std::to_string(font.height) + "," +
           std::to_string(font.italic) + "," + std::to_string(font.bold);
}

// Compares parsed fonts rather than their text, so differences in spelling alone do not count as a
// change.
static bool same_font(const EditorFont& a, const EditorFont& b)
{
    return a.face == b.face && a.height == b.height && a.italic == b.italic && a.bold == b.bold;
}

IdeRect ide_parse_comp_msg_pos(const std::string& text)
{
    std::vector<int> v = read_ints(text, 4);
    IdeRect r;
    if (v.size() > 0)
        r.left = v[0];
    if (v.size() > 1)
        r.top = v[1];
    if (v.size() > 2)
        r.right = v[2];
    if (v.size() > 3)
        r.bottom = v[3];
    // Only right is tested, and a bottom that was given is replaced along with it: "10,20" and
    // "10,20,0,300" both give 10,20,600,600.
    if (r.right == 0) {
        r.right = 600;
        r.bottom = 600;
    }
    return r;
}

static std::string format_rect(const IdeRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

// Missing numbers give show state 1 and zero edges. A zero right or bottom is what
// ide_window_geometry takes as no stored place.
void ide_parse_window_pos(const std::string& text, int* show, IdeRect* rect)
{
    std::vector<int> v = read_ints(text, 5);
    *show = v.size() > 0 ? v[0] : 1;
    *rect = {};
    if (v.size() > 1)
        rect->left = v[1];
    if (v.size() > 2)
        rect->top = v[2];
    if (v.size() > 3)
        rect->right = v[3];
    if (v.size() > 4)
        rect->bottom = v[4];
}

SyntaxColour ide_parse_syntax_colour(const std::string& text, const std::string& def)
{
    std::vector<int> v = read_ints(text, 4);
    // An incomplete value is replaced by def as a whole; its components are never mixed with
    // def's. The resize below fills up with zeros should def be short as well, so that v[3]
    // exists.
    if (v.size() < 4)
        v = read_ints(def, 4);
    v.resize(4, 0);
    auto clamp = [](int c) { return std::clamp(c, 0, 255); };
    // Colours are clamped but effects are masked to their three bits: "300,20,0,9" gives 255, 20,
    // 0 and effects 1.
    return {clamp(v[0]), clamp(v[1]), clamp(v[2]), v[3] & 7};
}

std::string ide_folder(const std::string& text, const std::string& program_dir)
{
    std::string abs = app_absolute_path(text, program_dir);
    // An empty path is left empty, as adding a slash would turn it into the root folder.
    if (!abs.empty() && abs.back() != '/')
        abs += '/';
    return abs;
}

EditorSettings ide_settings_read(const IniFile& ini, const std::string& dir)
{
    EditorSettings s;
    // Most defaults passed in are the members' own initial values, so a missing key leaves the
    // setting as EditorSettings declares it.
    auto get = [&](const char* key, const std::string& def) {
        return ini_get_string(ini, IDE_SECTION, key, def);
    };
    s.help_path_text = get("HelpPath", s.help_path_text);
    s.exe_path_text = get("ExePath", s.exe_path_text);
    s.last_data_text = get("LastDataPath", s.last_data_text);
    s.help_path = ide_folder(s.help_path_text, dir);
    s.exe_path = ide_folder(s.exe_path_text, dir);
    // An empty text must not be resolved, because an empty last_data_path is what tells
    // ide_settings_write to leave the key out.
    s.last_data_path = s.last_data_text.empty() ? std::string() : ide_folder(s.last_data_text, dir);

    ide_parse_window_pos(get("WindowPos", "1,0,0,0,0"), &s.window_show, &s.window_rect);
    s.child_show = ini_get_int(ini, IDE_SECTION, "ChildWindowShow", 1);
    s.font_text = get("Font", "");
    s.font = ide_parse_font(s.font_text);
    s.paste_mirror = ini_get_int(ini, IDE_SECTION, "PasteMirror", 0);
    for (int k = 0; k < IDE_RECENT_COUNT; ++k) {
        s.files.paths[size_t(k)] = get(("File" + std::to_string(k)).c_str(), "");
        s.workspaces.paths[size_t(k)] = get(("Workspace" + std::to_string(k)).c_str(), "");
    }
    // Comes after the loop, once all the paths are in place.
    recent_labels_update(s.files);
    recent_labels_update(s.workspaces);
    s.find_pos = get("FindPos", s.find_pos);
    s.find_option = get("FindOption", s.find_option);
    for (int k = 1; k <= IDE_HISTORY; ++k) {
        s.find[size_t(k)] = get(("Find" + std::to_string(k)).c_str(), "");
        s.replace[size_t(k)] = get(("Replace" + std::to_string(k)).c_str(), "");
    }
    // Slot 0, the current text, has no key of its own and starts as a copy of history slot 1.
    s.find[0] = s.find[1];
    s.replace[0] = s.replace[1];
    s.comp_msg_pos = ide_parse_comp_msg_pos(get("CompMsgPos", "50,50,500,500"));
    s.auto_close = ini_get_int(ini, IDE_SECTION, "AutoClose", 1);
    s.syntax_on = ini_get_string(ini, IDE_SYNTAX_SECTION, "Syntaxon", s.syntax_on);
    // Colours stay as text here and are not clamped, so writing puts back what was read.
    for (SyntaxSetting& c : s.syntax)
        c.value = ini_get_string(ini, IDE_SYNTAX_SECTION, c.key, c.value);
    return s;
}

// A value read from the file goes back unchanged when it still means the same.
static std::string keep(const IniFile& ini, const char* section, const char* key,
                        const std::string& formatted, bool same)
{
    // The key must exist too: a setting that equals the default of a missing key is written in its
    // formatted form.
    if (same && ini_has_key(ini, section, key))
        return ini_get_string(ini, section, key, formatted);
    return formatted;
}

void ide_settings_write(IniFile& ini, const EditorSettings& s, const std::string& dir)
{
    auto put = [&](const std::string& key, const std::string& value) {
        ini_set_string(ini, IDE_SECTION, key, value);
    };
    auto put_int = [&](const char* key, int value) {
        int old = 0;
        // A missing key or a text that is no number counts as changed, so the formatted value is
        // written.
        bool same = ini_has_key(ini, IDE_SECTION, key) &&
                    ini_parse_int(ini_get_string(ini, IDE_SECTION, key, ""), &old) && old == value;
        put(key, keep(ini, IDE_SECTION, key, std::to_string(value), same));
    };
    {
        int show = 0;
        IdeRect r;
        // Uses the same default text as ide_settings_read; the two must agree for the comparison
        // to mean anything. The same holds for CompMsgPos below.
        ide_parse_window_pos(ini_get_string(ini, IDE_SECTION, "WindowPos", "1,0,0,0,0"), &show, &r);
        put("WindowPos", keep(ini, IDE_SECTION, "WindowPos",
                              std::to_string(s.window_show) + "," + format_rect(s.window_rect),
                              show == s.window_show && r == s.window_rect));
    }
    put_int("ChildWindowShow", s.child_show);
    put("Font",
        keep(ini, IDE_SECTION, "Font", ide_format_font(s.font),
             same_font(ide_parse_font(ini_get_string(ini, IDE_SECTION, "Font", "")), s.font)));
    for (int k = 0; k < IDE_RECENT_COUNT; ++k)
        put("File" + std::to_string(k), s.files.paths[size_t(k)]);
    for (int k = 0; k < IDE_RECENT_COUNT; ++k)
        put("Workspace" + std::to_string(k), s.workspaces.paths[size_t(k)]);
    put("FindPos", s.find_pos);
    put("FindOption", s.find_option);
    // Starts at 1: the current text in slot 0 is not saved unless it has been put into the
    // history.
    for (int k = 1; k <= IDE_HISTORY; ++k)
        put("Find" + std::to_string(k), s.find[size_t(k)]);
    for (int k = 1; k <= IDE_HISTORY; ++k)
        put("Replace" + std::to_string(k), s.replace[size_t(k)]);
    // Because parsed rectangles are compared, a stored "50, 50,500,500" with its blank survives as
    // long as the position has not changed.
    put("CompMsgPos",
        keep(ini, IDE_SECTION, "CompMsgPos", format_rect(s.comp_msg_pos),
             ide_parse_comp_msg_pos(ini_get_string(ini, IDE_SECTION, "CompMsgPos",
                                                   "50,50,500,500")) == s.comp_msg_pos));
    put_int("AutoClose", s.auto_close);
    put_int("PasteMirror", s.paste_mirror);
    // Folders: as written when they still name the same folder, else relative to the program
    // folder; LastDataPath only when there is one.
    auto folder = [&](const char* key, const std::string& text, const std::string& abs) {
        // The text is resolved again and compared with the folder in use. If the setting now names
        // another folder, the old text is dropped for a relative path.
        std::string value = ide_folder(text, dir) == abs ? text : app_relative_path(abs, dir);
        // Either kind of slash counts as an ending, so ".\Data\" stays as it is while "Data" is
        // written as "Data/".
        if (!value.empty() && value.back() != '/' && value.back() != '\\')
            value += '/';
        put(key, value);
    };
    // When skipped, a LastDataPath already in ini is neither changed nor removed.
    if (!s.last_data_path.empty())
        folder("LastDataPath", s.last_data_text, s.last_data_path);
    folder("HelpPath", s.help_path_text, s.help_path);
    folder("ExePath", s.exe_path_text, s.exe_path);
    ini_set_string(ini, IDE_SYNTAX_SECTION, "Syntaxon", s.syntax_on);
    for (const SyntaxSetting& c : s.syntax)
        ini_set_string(ini, IDE_SYNTAX_SECTION, c.key, c.value);
}

IdeGeometry ide_window_geometry(const IdeRect& r)
{
    IdeGeometry g;
    // The default WindowPos "1,0,0,0,0" ends here, with valid still false. Left and top may be
    // negative.
    if (r.right <= 0 || r.bottom <= 0)
        return g;
    const WindowRect w = window_rect_from_edges(r.left, r.top, r.right, r.bottom);
    g.valid = true;
    g.x = w.x;
    g.y = w.y;
    g.width = w.width;
    g.height = w.height;
    return g;
}
