// The compiler messages window without its window: the lines a compile reported, the error
// lines among them and the stepping from error to error.
//
// The compilers report an error as two lines, "--->ERROR in file <name>" and "--->LINE n:
// message", and end with a summary that contains "---> found". Lines are kept whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr size_t IDE_MAX_ERRORS = 10000;

struct ErrorJump {
    bool valid = false;   // an error was selected
    int first_line = 0;   // the error's two lines, from first_line to first_line + 1
    std::string file;     // the source file the error names ("" when none)
    int source_line = 0;  // the line number in that file (0 when none)
    bool scroll = false;  // bring the error's first line ten lines below the top
};

struct MessagesModel {
    std::vector<std::string> lines{std::string()};  // the text's lines (the last one open)
    std::vector<int> errors;                        // the first line of every counted error
    int current = 0;
    bool navigating = false;  // the summary arrived: Up and Down are shown
};

// Appends one compiler line (its line ends included). The result is the error to show when
// this line was the summary (the first error), else an invalid jump.
ErrorJump messages_add_line(MessagesModel& m, std::string_view text);

// Steps by -1, 0 or +1 from the current error; an invalid jump when that leaves the list.
ErrorJump messages_goto_error(MessagesModel& m, int step, bool scroll);

// A click on line L selects the error whose first or second line it is (the last such one).
ErrorJump messages_click(MessagesModel& m, int line);

// "%d Errors !" while errors arrive, "Error %d/%d" once stepping, "" without errors.
std::string messages_label(const MessagesModel& m);
bool messages_up_enabled(const MessagesModel& m);
bool messages_down_enabled(const MessagesModel& m);

// "--->ERROR in file <name>": the name up to '>' (or the end); false for other lines.
bool ide_parse_error_file(std::string_view line, std::string* file);
// "--->LINE n:": n, 0 for other lines.
int ide_parse_error_line(std::string_view line);
