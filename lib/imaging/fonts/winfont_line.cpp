/*
 * Cuts a face name and its import settings out of one line of text, and turns names into ones fit
 * to be part of a file name. winfont_parse_line finds the quoted face and passes the text behind
 * it to winfont_parse_params. That function stores the defaults first, then moves one cursor
 * through the text and overwrites a setting for each number found. A refusal is reported by false
 * and message; settings stored before that point stay in imp.
 */
#include "imaging/fonts/winfont_line.h"

#include <cstdint>

#include "imaging/fonts/font_text.h"
#include "platform/ascii.h"
#include "platform/text_format.h"

namespace {

// Reads an unsigned code ("$" hexadecimal or decimal) at pos; false when there is none.
bool read_code(std::string_view t, size_t& pos, int64_t& value)
{
    // Separators are consumed even when no code follows, so on false pos may have moved while
    // value is untouched.
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t' || t[pos] == ','))
        ++pos;
    bool hex = pos < t.size() && t[pos] == '$';
    size_t p = pos + (hex ? 1 : 0);
    int64_t v = 0;
    size_t digits = 0;
    while (p < t.size()) {
        const int d = hex ? ascii_hex_value(t[p]) : (t[p] >= '0' && t[p] <= '9' ? t[p] - '0' : -1);
        if (d < 0)
            break;
        // Digits beyond this limit are consumed but not added, so v cannot overflow; it stays far
        // above 65535 and the caller's range test refuses it.
        if (v < 0x100000000LL)
            v = v * (hex ? 16 : 10) + d;
        ++p;
        ++digits;
    }
    if (!digits)
        return false;
    pos = p;
    value = v;
    return true;
}

}  // namespace

std::string font_file_part(std::string_view name)
{
    std::string out(name);
    // The cast keeps bytes from 0x80 up, as in UTF-8 names, from counting as negative and being
    // replaced.
    for (char& c : out)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == ':')
            c = '_';
    if (out == "." || out == "..")
        out = "_";
    return out;
}

bool winfont_parse_params(std::string_view text, WinFontImport& imp, std::string& message)
{
    imp.charset = 0;
    imp.bold = 0;
    imp.size = 24;
    imp.range_count = 1;
    imp.ranges[0] =
        CodeRange{.first_position = 32, .last_position = 127, .first_code = 32, .last_code = 127};
    size_t cur = 0;
    bool found = false;
    int v = parse_number(text, cur, &found);
    if (!found)
        return true;
    imp.charset = v;
    v = parse_number(text, cur, &found);
    if (!found)
        return true;
    imp.bold = v ? 1 : 0;
    const std::string_view rest = text.substr(cur);
    // The test takes 64 bits and runs before the cast to uint16_t, where 65536 would become 0.
    auto code_ok = [&](int64_t c) {
        if (c >= 0 && c <= 0xFFFF)
            return true;
        message = text_format("code %lld not allowed (0..65535) !", (long long)c);
        return false;
    };
    // A '-' or '+' anywhere behind the bold number selects the range form.
    if (rest.find_first_of("-+") == std::string_view::npos) {
        v = parse_number(text, cur, &found);
        if (!found)
            return true;
        if (!code_ok(v))
            return false;
        // A lone code is a range of that code (never an inverted range up to the default).
        imp.ranges[0].first_code = uint16_t(v);
        imp.ranges[0].last_code = uint16_t(v);
        v = parse_number(text, cur, &found);
        if (!found)
            return true;
        if (!code_ok(v))
            return false;
        imp.ranges[0].last_code = uint16_t(v);
    } else {
        int count = 0;
        size_t pos = cur;
        for (;;) {
            int64_t a = 0, b = 0;
            if (!read_code(text, pos, a))
                break;
            b = a;
            // p looks ahead for the second code, so a '-' without a code behind it leaves pos in
            // place and the range is a alone. With 32-127+160-255 the first pass stores 32..127,
            // the '+' starts another, which stores 160..255.
            size_t p = pos;
            while (p < text.size() && text[p] == ' ')
                ++p;
            if (p < text.size() && text[p] == '-') {
                ++p;
                if (read_code(text, p, b))
                    pos = p;
            }
            if (!code_ok(a) || !code_ok(b))
                return false;
            if (count == WINFONT_MAX_RANGES) {
                message = "too many code ranges (max. 30) !";
                return false;
            }
            imp.ranges[size_t(count++)] =
                CodeRange{.first_code = uint16_t(a), .last_code = uint16_t(b)};
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            if (pos < text.size() && text[pos] == '+') {
                ++pos;
                continue;
            }
            break;
        }
        if (count)
            imp.range_count = count;
        cur = pos;
    }
    v = parse_number(text, cur, &found);
    if (found)
        imp.size = v;
    // The range form stores codes alone; their positions are filled in here, so 160-255 takes
    // positions 160..255.
    for (int i = 0; i < imp.range_count; ++i) {
        imp.ranges[size_t(i)].first_position = imp.ranges[size_t(i)].first_code;
        imp.ranges[size_t(i)].last_position = imp.ranges[size_t(i)].last_code;
    }
    return true;
}

bool winfont_parse_line(std::string_view text, WinFontImport& imp, std::string& message)
{
    const size_t open = text.find('"');
    if (open == std::string_view::npos) {
        message = "Cannot found a Filename !";
        return false;
    }
    size_t close = open + 1;
    while (close < text.size() && text[close] != '"' &&
           static_cast<unsigned char>(text[close]) >= 0x20)
        ++close;
    imp.face = std::string(text.substr(open + 1, close - open - 1));
    // An unclosed name can end at the end of the text, where substr would throw for a start of
    // close + 1.
    return winfont_parse_params(close < text.size() ? text.substr(close + 1) : std::string_view(),
                                imp, message);
}
