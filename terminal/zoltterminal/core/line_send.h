// The text side of sending a typed line: the escapes for bytes that cannot be typed, and the
// history of sent lines.
//
// Escapes: "\xH" or "\xHH" gives the byte of one or two hexadecimal digits (the first
// character after x is taken whatever it is; a pair that is no number gives 0); "\D", "\DD"
// or "\DDD" gives the low 8 bits of a decimal number; a backslash before any other character
// only disappears ("\\" gives one backslash); a backslash at the very end stays. No line end
// is added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::vector<uint8_t> line_resolve_escapes(std::string_view text);

constexpr size_t SEND_HISTORY_MAX = 50;

// The sent lines, newest first, as typed (escapes unresolved), and the entry picked last.
struct SendHistory {
    std::vector<std::string> lines;
    int selected = -1;  // -1: a freshly typed line
};

// A line was sent: a picked entry moves to the top instead of appearing twice; beyond 50
// lines the oldest goes. The selection is cleared.
void history_add(SendHistory& history, const std::string& line);

// Up arrow: the newest entry for a freshly typed line, then older ones, wrapping from the
// oldest to the newest. The index selected, -1 when the history is empty.
int history_up(SendHistory& history);

// The module command pick lists: each item is a command, a blank and an explanation in
// parentheses ("#MN x (call macro)"); a lower-case x marks the numeric parameter.
extern const char* const PICK_TERMINAL_ITEMS[4];
extern const char* const PICK_GENERAL_ITEMS[5];

// The part before the first " (" (the whole text when there is none).
std::string pick_command_part(const std::string& item);

// The line a command with a parameter sends: the letters before " x" followed directly by
// the parameter and a comma ("#MN x", "5" gives "#MN5,"). Empty when it has no x.
std::string pick_with_parameter(const std::string& command, const std::string& parameter);
