/*
 * Draws text in colour on 8-bit displays and follows the colour codes inside a string.
 * font_colour_start records the starting pair, font_colour_escape turns an escaped character into
 * a code, and font_colour_code applies codes to colour_fg and colour_bg. Glyphs pass through the
 * work picture, which font_mask_work zooms and masks with a pattern and font_colour_work paints at
 * the window's corner.
 */
#include "engine/display/font_colour.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "engine/display/disp_draw.h"

namespace {

constexpr uint8_t ATTRIBUTE = 0x30;

void toggle(Display& d, bool& on, uint8_t attribute)
{
    on = !on;
    const TextColours& t = d.text_colours;
    auto set = [&](uint8_t& v, uint8_t start) {
        // Replaces bits 4 and 5 and keeps the rest. From a start of 0x17, '@' gives 0x27 and a
        // second '@' gives 0x17 again.
        v = uint8_t((v & ~ATTRIBUTE) | (on ? attribute : start & 0x10));
    };
    set(d.colour_fg, t.start_fg);
    set(d.colour_bg, t.start_bg);
}

}  // namespace

void font_mask_work(Display& d, int zx, int zy, int pattern)
{
    const WorkPicture& w = d.work;
    const int32_t x0 = std::max<int32_t>(d.win.x1, 0), y0 = std::max<int32_t>(d.win.y1, 0);
    // Built apart because w still refers to d.work, which is read until the final move.
    WorkPicture out;
    out.width = std::clamp<int32_t>(w.width * zx, 0, d.geo.width - x0);
    out.height = std::clamp<int32_t>(w.height * zy, 0, d.geo.height - y0);
    out.row_bytes = (out.width + 7) / 8;
    out.rows.assign(size_t(out.row_bytes) * size_t(out.height), 0);
    for (int32_t y = 0; y < out.height; ++y) {
        const uint8_t* src = w.rows.data() + size_t(y / zy) * size_t(w.row_bytes);
        const uint16_t bits = disp_pattern_row(d, pattern, y0 + y);
        uint8_t* dst = out.rows.data() + size_t(y) * size_t(out.row_bytes);
        for (int32_t x = 0; x < out.width; ++x) {
            const int32_t sx = x / zx;
            // The pattern is indexed by display position, not glyph position, so it runs on
            // unbroken across neighbouring characters. At zoom 2, output pixel 5 reads source
            // pixel 2.
            if (((src[sx >> 3] >> (7 - (sx & 7))) & 1) && ((bits >> (15 - ((x0 + x) & 15))) & 1))
                dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
        }
    }
    d.work = std::move(out);
}

void font_colour_work(Display& d, int mode)
{
    const WorkPicture& w = d.work;
    const int32_t x0 = d.win.x1, y0 = d.win.y1;
    // The window becomes the picture's extent, cut at the right and bottom edges, and stays so for
    // the caller even when nothing is drawn.
    d.win = DispRect{x0, y0, std::min<int32_t>(x0 + w.width - 1, d.geo.last_x()),
                     std::min<int32_t>(y0 + w.height - 1, d.geo.last_y())};
    if (w.width == 0 || w.height == 0 || d.win.empty())
        return;
    disp_colour_bits(d, disp_drawn_plane(d), d.win, x0, y0, w.rows.data(), w.row_bytes, w.height,
                     mode);
}

bool font_colour_escape(uint8_t c, uint8_t& code)
{
    // Colours 0..15 by an upper-case hexadecimal digit.
    if (const int colour = ascii_hex_value(c, AsciiHex::UPPER_CASE); colour >= 0) {
        code = uint8_t(colour);
        return true;
    }
    code = c;
    // The zero test is needed because strchr also finds the string's terminator.
    return c != 0 && std::strchr("ILOSHTVXW", c) != nullptr;
}

void font_colour_start(Display& d)
{
    d.text_colours = TextColours{.start_fg = d.colour_fg, .start_bg = d.colour_bg};
}

void font_colour_code(Display& d, uint8_t code)
{
    TextColours& t = d.text_colours;
    // The target is fixed before the switch, so 'V' and 'H' affect only later codes.
    uint8_t& target = t.target_bg ? d.colour_bg : d.colour_fg;
    const uint8_t other = t.target_bg ? d.colour_fg : d.colour_bg;
    const uint8_t start = t.target_bg ? t.start_bg : t.start_fg;
    if (code < 16) {
        // Keeps the attribute but drops the transparent bit: 0x57 with code 3 becomes 0x13.
        target = uint8_t((target & ATTRIBUTE) | code);
        return;
    }
    switch (code) {
    case 'V': t.target_bg = false; break;
    case 'H': t.target_bg = true; break;
    case 'T': target |= 0x40; break;
    case 'L': target = uint8_t(target & ~ATTRIBUTE); break;
    case 'S': target = uint8_t((target & ~ATTRIBUTE) | 0x10); break;
    case 'I': target = uint8_t((target & ~ATTRIBUTE) | 0x20); break;
    case 'O': target = uint8_t(target | ATTRIBUTE); break;
    // Takes over the other colour whole, with its attribute and transparent bits.
    case 'X': target = other; break;
    case 'W': target = start; break;
    case '~': toggle(d, t.blink, 0x30); break;
    case '@': toggle(d, t.inverse, 0x20); break;
    default: break;
    }
}
