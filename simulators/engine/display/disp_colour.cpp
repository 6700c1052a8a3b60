/*
 * Paints areas and packed bit rows onto a plane that holds one byte per pixel. Both entry points
 * walk display rows and columns, reduce each pixel to one on/off bit and pass it to paint, which
 * picks foreground, background or inversion. disp_colour_area expects a rectangle already clipped
 * by its caller, while disp_colour_bits clips for itself.
 */
#include "engine/display/disp_draw.h"

#include <algorithm>

namespace {

constexpr uint8_t TRANSPARENT = 0x40;

inline void put(uint8_t& px, uint8_t c)
{
    if (!(c & TRANSPARENT))
        px = c;
}

inline void invert(uint8_t& px)
{
    // Turns 0x02 into 0x05 but leaves 0x12 alone, because one of the 0x30 bits is set.
    if ((px & 0x30) == 0)
        px ^= 7;
}

// One pixel under a pattern or glyph bit `on` in link mode `mode`.
inline void paint(uint8_t& px, bool on, int mode, uint8_t fg, uint8_t bg)
{
    switch (mode) {
    case DISP_MODE_SET:
        if (on)
            put(px, fg);
        break;
    case DISP_MODE_CLEAR:
        if (on)
            put(px, bg);
        break;
    case DISP_MODE_INVERT:
        if (on)
            invert(px);
        break;
    case DISP_MODE_REPLACE: put(px, on ? fg : bg); break;
    case DISP_MODE_REPLACE_INV: put(px, on ? bg : fg); break;
    default: break;
    }
}

}  // namespace

void disp_colour_area(const Display& d, uint8_t* plane, const DispRect& r, int mode, int pattern)
{
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    const bool patterned = pattern != DISP_SOLID;
    for (int y = r.y1; y <= r.y2; ++y) {
        uint8_t* row = plane + y * d.geo.row_bytes;
        const uint16_t bits = patterned ? disp_pattern_row(d, pattern, y) : 0xFFFF;
        for (int x = r.x1; x <= r.x2; ++x) {
            // Bit 15 is the leftmost of 16 pixels, so column 18 reads bit 13.
            const bool on = (bits >> (15 - (x & 15))) & 1;
            paint(row[x], on, mode, fg, bg);
        }
    }
}

void disp_colour_bits(const Display& d, uint8_t* plane, const DispRect& r0, int32_t x0, int32_t y0,
                      const uint8_t* rows, int32_t row_bytes, int32_t height, int mode)
{
    const DispRect r = disp_clip(d, r0);
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    for (int y = r.y1; y <= r.y2; ++y) {
        const int32_t sy = y - y0;
        if (sy < 0 || sy >= height)
            continue;
        const uint8_t* src = rows + size_t(sy) * size_t(row_bytes);
        uint8_t* row = plane + y * d.geo.row_bytes;
        for (int x = std::max<int32_t>(r.x1, x0); x <= r.x2; ++x) {
            const int32_t sx = x - x0;
            // sx only grows, so the row's source is used up; with row_bytes 2 painting ends at x0
            // + 15 and later pixels keep their value.
            if ((sx >> 3) >= row_bytes)
                break;
            const bool on = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
            paint(row[x], on, mode, fg, bg);
        }
    }
}
