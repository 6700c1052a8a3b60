// Fonts, characters and strings on the Zolt436-D: font slots (terminal, strings, menus,
// touch-key labels), text styles, characters drawn as turned and zoomed pictures, and strings
// laid out into lines ('|' breaks a line, '\' quotes the next character, '~' and '@' switch
// blinking) and drawn aligned left, centred or right.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/display/disp_state.h"

constexpr int FONT_BUILTIN = 0;
// Longest string kept from the command stream; the rest of a longer one is read and dropped.
constexpr size_t FONT_STRING_MAX = 1024;

constexpr uint8_t FONT_CODE_BLINK1 = 1;
constexpr uint8_t FONT_CODE_BLINK2 = 2;

void font_power_on(Display& d);

// Loads font n into a slot by the lineage's font rules (DispFontRules): its built-in fonts
// first, then the memory image's directory. The terminal slot keeps the built-in font unless
// the rules let it take fixed-pitch fonts. A number without a usable font is taken with the
// slot's drawing fields kept, or (by the rules) leaves the slot as it was.
void font_select(Display& d, int n, int slot);

// Draws character c at the window's x1, y1 with the slot's font and the style; the window
// becomes the character's extent. False when nothing was drawn (code not in the font).
bool font_text_char(Display& d, int c, int slot, const TextStyle& style);

// One line of the line table.
struct FontLine {
    int width = 0;                                     // pixels before zoom
    std::vector<std::pair<uint8_t, uint8_t>> entries;  // glyph width (0 = control code), code
};

struct FontLayout {
    std::vector<FontLine> lines;
    int widest = 0;         // zoomed
    int height = 0;         // total, zoomed, with the line gaps
    uint8_t alignment = 0;  // 'C', 'L' or 'R' when asked for and present
};

// Lays out a string (as read by font_read_string) in the slot's font and style.
FontLayout font_string_layout(const Display& d, std::span<const uint8_t> text, int slot,
                              const TextStyle& style, bool accept_alignment);
// Draws one line from (x, y) with alignment 'L', 'C' or 'R'.
DispRect font_string_line(Display& d, int32_t x, int32_t y, uint8_t alignment, const FontLine& line,
                          int slot, const TextStyle& style);
// Draws all lines from the window's x1, y1; one refresh of the changed rectangle.
void font_string_block(Display& d, const FontLayout& layout, uint8_t alignment, int slot,
                       const TextStyle& style);
// Lays out and draws a string at (x, y) with the string slot and style ('ZL', 'ZC', 'ZR').
void font_string_draw(Display& d, int32_t x, int32_t y, uint8_t alignment,
                      std::span<const uint8_t> text);

// Reads a string from a byte supplier: up to 0, CR or LF, a '\' followed by CR or LF also
// ending it; '\' and the character it quotes are kept for the layout. At most FONT_STRING_MAX
// bytes are kept; the rest up to the end is read and dropped. next() returns -1 at the end of
// the input.
template <class Next> std::vector<uint8_t> font_read_string(Next next)
{
    std::vector<uint8_t> out;
    for (;;) {
        int c = next();
        if (c < 0 || c == 0 || c == 13 || c == 10)
            break;
        if (c == '\\') {
            int q = next();
            if (q < 0 || q == 0 || q == 13 || q == 10)
                break;
            if (out.size() + 2 <= FONT_STRING_MAX) {
                out.push_back(uint8_t(c));
                out.push_back(uint8_t(q));
            }
            continue;
        }
        if (out.size() < FONT_STRING_MAX)
            out.push_back(uint8_t(c));
    }
    return out;
}
