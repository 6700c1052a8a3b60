/*
 * Collects the messages of a compile, notes where errors begin and answers which error to show.
 * messages_add_line fills lines and errors until the summary arrives, then selects the first error
 * through messages_goto_error; a click takes the same way with a step of 0. An error is stored
 * only as a line index, and its file and number are read from the stored lines at each jump. The
 * indexes stay right because lines are only added at the end.
 */
#include "messages_model.h"

#include <cstdlib>

ErrorJump messages_add_line(MessagesModel& m, std::string_view text)
{
    // CR LF and LF end lines; a CR elsewhere is dropped.
    for (char c : text) {
        if (c == '\n')
            m.lines.emplace_back();
        else if (c != '\r')
            m.lines.back() += c;
    }
    if (text.substr(0, 9) == "--->ERROR") {
        // The caret's line after the insertion, less one: the line the error began on.
        int line = int(m.lines.size()) - 1 - 1;
        // Errors past the limit still add their text but are neither counted nor reachable by
        // stepping.
        if (m.errors.size() < IDE_MAX_ERRORS)
            m.errors.push_back(line < 0 ? 0 : line);
        return {};
    }
    if (text.find("---> found") != std::string_view::npos) {
        m.navigating = true;
        m.current = 0;
        return messages_goto_error(m, 0, true);
    }
    return {};
}

ErrorJump messages_goto_error(MessagesModel& m, int step, bool scroll)
{
    int count = int(m.errors.size());
    if (count == 0)
        return {};
    // A step off either end leaves current as it was.
    if ((step < 0 && m.current <= 0) || (step > 0 && m.current + 1 >= count))
        return {};
    m.current += step;
    if (m.current < 0 || m.current >= count)
        return {};
    ErrorJump j;
    j.valid = true;
    j.scroll = scroll;
    j.first_line = m.errors[size_t(m.current)];
    size_t l = size_t(j.first_line);
    // The number is read only when the file line parsed and another line follows it; otherwise
    // source_line stays 0.
    if (l < m.lines.size() && ide_parse_error_file(m.lines[l], &j.file) && l + 1 < m.lines.size())
        j.source_line = ide_parse_error_line(m.lines[l + 1]);
    return j;
}

ErrorJump messages_click(MessagesModel& m, int line)
{
    ErrorJump last;
    for (size_t i = 0; i < m.errors.size(); ++i) {
        if (m.errors[i] == line || m.errors[i] == line - 1) {
            m.current = int(i);
            last = messages_goto_error(m, 0, false);
        }
    }
    return last;
}

std::string messages_label(const MessagesModel& m)
{
    if (m.errors.empty())
        return {};
    if (!m.navigating)
        return std::to_string(m.errors.size()) + " Errors !";
    return "Error " + std::to_string(m.current + 1) + "/" + std::to_string(m.errors.size());
}

bool messages_up_enabled(const MessagesModel& m)
{
    return m.current != 0;
}

bool messages_down_enabled(const MessagesModel& m)
{
    return m.current + 1 < int(m.errors.size());
}

bool ide_parse_error_file(std::string_view line, std::string* file)
{
    constexpr std::string_view head = "--->ERROR in file <";
    file->clear();
    if (line.substr(0, head.size()) != head)
        return false;
    std::string_view rest = line.substr(head.size());
    *file = std::string(rest.substr(0, rest.find('>')));
    return true;
}

int ide_parse_error_line(std::string_view line)
{
    constexpr std::string_view head = "--->LINE ";
    if (line.substr(0, head.size()) != head)
        return 0;
    std::string_view rest = line.substr(head.size());
    size_t i = 0;
    bool neg = false;
    if (i < rest.size() && (rest[i] == '-' || rest[i] == '+'))
        neg = rest[i++] == '-';
    long v = 0;
    size_t start = i;
    // The bound keeps v at 999999999 or less, which fits an int; a further digit then stands where
    // ':' is required, and the result is 0.
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && v < 100000000)
        v = v * 10 + (rest[i++] - '0');
    if (i == start || i >= rest.size() || rest[i] != ':')
        return 0;
    return int(neg ? -v : v);
}
