// LomEditor.ini: the macro editor's settings, read once at start and written at exit.
//
// Values are kept as the file holds them; a value the editor did not change is written back
// byte for byte. Folders are held both as written (relative to the program folder) and made
// absolute for use.
#pragma once

#include "common/recent_files.h"
#include "platform/ini.h"

#include <array>
#include <string>

constexpr const char* IDE_SECTION = "LomEditor";
constexpr const char* IDE_SYNTAX_SECTION = "Syntax";
constexpr int IDE_RECENT_COUNT = 10;
constexpr int IDE_RECENT_FILE_ID = 1180;
constexpr int IDE_RECENT_WORKSPACE_ID = 1170;
constexpr int IDE_HISTORY = 8;  // search and replace history slots 1..8

struct EditorFont {
    std::string face = "Courier New";
    int height = -11;  // negative: character height in pixels
    int italic = 0;
    int bold = 0;
};

struct IdeRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const IdeRect&) const = default;
};

// Where the frame goes from its stored place: none (valid false) unless right and bottom are
// positive. Any numbers give a rectangle within the coordinates a window system takes
// (computed in 64 bits, clamped; at least 1 x 1).
struct IdeGeometry {
    bool valid = false;
    int x = 0, y = 0, width = 0, height = 0;
};
IdeGeometry ide_window_geometry(const IdeRect& r);

struct SyntaxSetting {
    const char* key;
    std::string value;  // "r,g,b,effects" as written
};

struct EditorSettings {
    // Folders as written and as used (absolute, with a trailing '/').
    std::string help_path_text = ".\\", exe_path_text = ".\\", last_data_text = ".\\Data\\";
    std::string help_path, exe_path, last_data_path;

    int window_show = 1;  // WindowPos: show state, then the normal rectangle
    IdeRect window_rect;
    int child_show = 1;  // ChildWindowShow: 1 normal, 3 maximised
    EditorFont font;
    std::string font_text;  // Font as written
    int paste_mirror = 0;
    RecentFiles files = recent_make(IDE_RECENT_COUNT, IDE_RECENT_FILE_ID);
    RecentFiles workspaces = recent_make(IDE_RECENT_COUNT, IDE_RECENT_WORKSPACE_ID);
    std::string find_pos = "50,50";
    std::string find_option = "1,0,0,0,1,0";
    std::array<std::string, IDE_HISTORY + 1> find{}, replace{};  // slot 0 = current
    IdeRect comp_msg_pos{50, 50, 500, 500};
    int auto_close = 1;
    std::string syntax_on = "1";
    std::array<SyntaxSetting, 7> syntax{{{"Comment", "170,170,170,0"},
                                         {"Keyword", "0,140,140,0"},
                                         {"Makro", "0,140,0,4"},
                                         {"String", "255,0,0,0"},
                                         {"Filename", "140,0,140,0"},
                                         {"Number", "255,0,255,0"},
                                         {"Command", "0,0,255,0"}}};
};

// A `Syntax` colour value "red,green,blue,effects" (effects: 1 bold, 2 italic, 4
// underline). Components are held to 0..255; a value without four numbers gives def's.
struct SyntaxColour {
    int red = 0, green = 0, blue = 0, effects = 0;
    bool operator==(const SyntaxColour&) const = default;
};
SyntaxColour ide_parse_syntax_colour(const std::string& text, const std::string& def);

// Reads every key with its default; program_dir ends with a separator.
EditorSettings ide_settings_read(const IniFile& ini, const std::string& program_dir);

// Writes the keys in their fixed order (section LomEditor, then Syntax).
void ide_settings_write(IniFile& ini, const EditorSettings& s, const std::string& program_dir);

// Font: "\"face\",height,italic,bold"; anything else gives the default font.
EditorFont ide_parse_font(const std::string& text);
std::string ide_format_font(const EditorFont& font);

// CompMsgPos: left, top, right, bottom; a right of 0 (or none) makes right and bottom 600.
IdeRect ide_parse_comp_msg_pos(const std::string& text);

// WindowPos: show state and rectangle ("1,0,0,0,0" by default).
void ide_parse_window_pos(const std::string& text, int* show, IdeRect* rect);

// A folder setting made absolute against the program folder, with a trailing '/'.
std::string ide_folder(const std::string& text, const std::string& program_dir);
