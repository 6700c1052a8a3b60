#include "simdisplay/disp_draw.h"

namespace {

constexpr uint8_t TRANSPARENT = 0x40;

inline void put(uint8_t& px, uint8_t c)
{
    if (!(c & TRANSPARENT))
        px = c;
}

inline void invert(uint8_t& px)
{
    if ((px & 0x30) == 0)
        px ^= 7;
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
            const bool on = (bits >> (15 - (x & 15))) & 1;
            uint8_t& px = row[x];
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
    }
}
