/*
 * Turns a range of pane characters into clipboard text and raw bytes in one pass. Typed characters
 * and glyphs add to both results, separators to the text alone. A glyph's set decides how its byte
 * is written.
 */
#include "zoltterminal/core/pane_copy.h"

#include "zoltterminal/core/glyph_table.h"

#include <algorithm>
#include <cstdio>

namespace {

void put_latin1(std::string& out, uint8_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else {
        // Two-byte UTF-8: the top two bits go into the first byte, the low six into the second, so
        // 0xE9 becomes C3 A9.
        out.push_back(char(0xC0 | c >> 6));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// As the terminal font draws it: printable characters, the others as their value.
void put_character(std::string& out, uint8_t b)
{
    if ((b >= 0x20 && b < 0x7F) || b >= 0xA0) {
        put_latin1(out, b);
        return;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
}

}  // namespace

PaneCopy pane_copy(const std::u16string& text, const std::vector<PaneChar>& kinds, size_t from,
                   size_t to)
{
    PaneCopy out;
    // With this bound a range starting past the end copies nothing.
    to = std::min({to, text.size(), kinds.size()});
    for (size_t i = from; i < to; ++i) {
        const char16_t c = text[i];
        switch (kinds[i]) {
        case PaneChar::TYPED:
            put_latin1(out.text, uint8_t(c));
            out.bytes.push_back(uint8_t(c));
            break;
        case PaneChar::SEPARATOR: out.text.push_back(' '); break;
        case PaneChar::GLYPH: {
            // The low byte is the logged byte, the high byte its set: 0xE141 is byte 0x41 from
            // GLYPH_DEC and reads "65".
            const auto b = uint8_t(c & 0xFF);
            out.bytes.push_back(b);
            char digits[4];
            switch (uint16_t(c & 0xFF00)) {
            case GLYPH_HEX:
                std::snprintf(digits, sizeof digits, "%02X", b);
                out.text += digits;
                break;
            case GLYPH_DEC:
                std::snprintf(digits, sizeof digits, "%d", b);
                out.text += digits;
                break;
            default: put_character(out.text, b); break;
            }
            break;
        }
        }
    }
    return out;
}
