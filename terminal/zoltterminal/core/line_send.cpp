// Escapes and history of the line send.
#include "zoltterminal/core/line_send.h"

#include <cctype>

#include "platform/ascii.h"

namespace {

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

std::vector<uint8_t> line_resolve_escapes(std::string_view s)
{
    std::vector<uint8_t> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out.push_back(uint8_t(s[i++]));
            continue;
        }
        ++i;  // the backslash goes; look at what followed it
        char c = s[i];
        if (c == 'x' && i + 1 < s.size()) {
            // One digit, or two when the second is a hexadecimal digit; the first is taken
            // whatever it is, and a pair that is not a number gives 0.
            size_t count = (i + 2 < s.size() && ascii_hex_value(s[i + 2]) >= 0) ? 2 : 1;
            int value = 0;
            for (size_t k = 0; k < count; ++k) {
                int v = ascii_hex_value(s[i + 1 + k]);
                if (v < 0) {
                    value = 0;
                    break;
                }
                value = value * 16 + v;
            }
            out.push_back(uint8_t(value));
            i += 1 + count;
        } else if (is_digit(c)) {
            int value = 0;
            size_t k = 0;
            while (k < 3 && i + k < s.size() && is_digit(s[i + k]))
                value = value * 10 + (s[i + k++] - '0');
            out.push_back(uint8_t(value & 0xFF));
            i += k;
        } else {
            out.push_back(uint8_t(c));
            ++i;
        }
    }
    return out;
}

void history_add(SendHistory& h, const std::string& line)
{
    if (h.selected >= 0 && size_t(h.selected) < h.lines.size())
        h.lines.erase(h.lines.begin() + h.selected);
    h.lines.insert(h.lines.begin(), line);
    if (h.lines.size() > SEND_HISTORY_MAX)
        h.lines.pop_back();
    h.selected = -1;
}

int history_up(SendHistory& h)
{
    if (h.lines.empty())
        return h.selected = -1;
    if (h.selected < 0 || size_t(h.selected) + 1 >= h.lines.size())
        h.selected = 0;
    else
        ++h.selected;
    return h.selected;
}

const char* const PICK_TERMINAL_ITEMS[4] = {"#TE (on)", "#TA (off)", "\\x0C (clear)",
                                            "\\x0A\\x0D (next Line)"};
const char* const PICK_GENERAL_ITEMS[5] = {"#DL (clear display)", "#MN x (call macro)",
                                           "#MT x (call touchmacro)", "#SV (send version)",
                                           "#YH x (backlight brightness)"};

std::string pick_command_part(const std::string& item)
{
    size_t at = item.find(" (");
    return at == std::string::npos ? item : item.substr(0, at);
}

std::string pick_with_parameter(const std::string& command, const std::string& parameter)
{
    size_t x = command.find('x');
    if (x == std::string::npos)
        return "";
    // The blank before the x goes too, so the parameter follows the letters directly.
    size_t cut = x > 0 ? x - 1 : 0;
    return command.substr(0, cut) + parameter + ",";
}
