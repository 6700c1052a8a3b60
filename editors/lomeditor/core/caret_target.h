// What a double click in a macro line stands on: a string of a display command, the face
// name of a WINFONT line, a file name in angle brackets or an identifier; and where a file
// name leads (the PATH lines above it, the document's folder, the tool for its kind).
#pragma once

#include "platform/path.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The command word of a line: after leading characters 1..32, a '#' or '!' and then the run
// of characters 'A'..'z'.
std::string ide_command_word(std::string_view line);

// A token between an opening character ('"', '\'', '<' or '{') and its closing one on the
// same line, seen from the caret's column. open is 0 when there is none.
struct CaretToken {
    char open = 0;
    std::string word;   // the line's command word
    std::string token;  // the text between the two characters
    size_t column = 0;  // the token's first column
};
CaretToken ide_caret_token(std::string_view line, size_t caret_column);

// The folder the nearest PATH line above `line` names, with a trailing '\'; empty without one.
// line_at(k) gives the text of line k.
std::string ide_path_prefix(const std::function<std::string(int)>& line_at, int line);

// What a double click at the caret's column does.
enum class CaretKind {
    NONE,     // left to the edit control
    STRING,   // the string of a display command: the string editor
    WINFONT,  // the quoted face name of a WINFONT line: the font import
    PATH,     // the folder of a PATH line: selected only
    FILE,     // a file name in angle brackets: opened
    WORD,     // an identifier: selected
};
struct CaretAction {
    CaretKind kind = CaretKind::NONE;
    size_t start = 0, length = 0;  // the range to select (token or identifier)
    CaretToken token;
};
CaretAction ide_caret_action(std::string_view line, size_t caret_column);

// The name of a file token with the path prefix put in front of a relative name (one that
// has no ':' and begins with neither '.' nor a separator).
std::string ide_prefixed_name(std::string_view prefix, std::string_view token);

// The file a name stands for, seen from the document at doc_path: '\' and '/' separate
// folders, "." and ".." walk as usual, a leading separator starts at the root, and the file
// is found without regard to letter case. A drive letter cannot be mapped (error).
PathResult ide_resolve_path(std::string_view doc_path, std::string_view name);

// How a file found that way is opened, by its extension and the tools present.
enum class OpenHow { DOCUMENT, TOOL, SYSTEM, NOTHING };
struct OpenAction {
    OpenHow how = OpenHow::NOTHING;
    int tool = 0;                // the tool's command id for TOOL
    bool with_position = false;  // the tool gets the frame's client origin after the file
};
OpenAction ide_open_action(std::string_view path, const std::function<bool(int)>& tool_present);

// The argument vector that starts a tool with the file (and, for the instrument designer,
// the x and y of the frame's client-area origin).
std::vector<std::string> ide_tool_argv(const std::string& tool, const std::string& file,
                                       const OpenAction& action, int x, int y);

// The WINFONT edit: the part of the line from the face name's opening quote that the font
// dialog's text replaces (up to the last digit before a ';' comment, else to the end), and
// the parameter text behind the closing quote.
struct WinfontLine {
    size_t start = 0, end = 0;  // [start, end) in the line
    std::string face;
    std::string params;
};
WinfontLine ide_winfont_line(std::string_view line, size_t face_column);
