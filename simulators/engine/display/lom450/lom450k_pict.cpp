// The LOM450K-E's pictures: 1-bit pictures in the picture colours, 4-bit pictures with their
// palette in a palette page.
#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/cmd_display.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450_pict.h"
#include "engine/display/lom450/lom450_hooks.h"
#include "engine/display/lom450/lom450k_cmds.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

// A transparent colour leaves the pixel as it was; any other replaces the whole byte, page and
// attribute bits included.
void put(uint8_t& px, uint8_t c)
{
    if (!colour_transparent(c))
        px = c;
}

// Picture pixels in the foreground colour, the others in the background (mode 4, 5 the other
// way round); modes 1 and 2 paint only the picture's pixels, 3 inverts them where the
// attribute is 0.
bool draw_mono(Display& d, const Lom450kState& s, const Lom450Picture& pic, const SimPoint& at)
{
    // A pattern number outside the built-in ones draws solid.
    const int n = d.pict.pattern;
    const int pattern = n >= 1 && n <= LOM450_BUILTIN_PATTERNS ? n : DISP_SOLID;
    Lom450PictMask k;
    if (!lom450_pict_mask(d, pic.rows, pic.width, pic.height, at.x, at.y, pattern, k))
        return false;
    const ColourPair c = s.colours.pictures;
    const int mode = d.pict.mode;
    for (int32_t y = k.r.y1; y <= k.r.y2; ++y)
        for (int32_t x = k.r.x1; x <= k.r.x2; ++x) {
            // The mask counts from the corner of its own rectangle, while x and y are display
            // positions.
            const bool on = k.at(x - k.r.x1, y - k.r.y1);
            uint8_t& px = d.mem[size_t(y * d.geo.row_bytes + x)];
            switch (mode) {
            case DISP_MODE_SET:
                if (on)
                    put(px, c.fg);
                break;
            case DISP_MODE_CLEAR:
                if (on)
                    put(px, c.bg);
                break;
            case DISP_MODE_INVERT:
                // Flips the three low colour bits and keeps bit 3: 7 becomes 0 and 9 becomes 14. A
                // pixel such as 0x17 has attribute 1 and stays.
                if (on && (px & 0x30) == 0)
                    px ^= 7;
                break;
            case DISP_MODE_REPLACE: put(px, on ? c.fg : c.bg); break;
            case DISP_MODE_REPLACE_INV: put(px, on ? c.bg : c.fg); break;
            default: break;
            }
        }
    disp_refresh(d, k.r);
    return true;
}

// Every window pixel becomes page + attribute + its nibble; the picture's palette goes into
// the page first (not for page 0). True when the palette changed.
bool draw_nibbles(Display& d, Lom450kState& s, const Lom450Picture& pic, const SimPoint& at)
{
    // The window's corner moves to the point even when the picture is empty and nothing is drawn.
    d.win.x1 = at.x;
    d.win.y1 = at.y;
    if (pic.width == 0 || pic.height == 0)
        return false;
    // Cut at the right and bottom edges of the display: 20 pixels from x = 310 on a display 320
    // wide end at 319.
    const DispRect r{at.x, at.y, std::min<int32_t>(at.x + pic.width - 1, d.geo.last_x()),
                     std::min<int32_t>(at.y + pic.height - 1, d.geo.last_y())};
    d.win = r;
    const PictColours& pc = s.pict;
    const bool load = pc.page != 0;
    if (load) {
        // Counts whole triplets, 16 at most; a shorter palette leaves the page's remaining colours
        // as they were.
        const int count = std::min<int>(int(pic.palette.size() / 3), 16);
        palette_load_page(s.palette, pc.page >> 6, pic.palette.data(), count);
    }
    // Page 64 with attribute 16 gives base 80, so nibble 5 is stored as entry 85.
    const uint8_t base = uint8_t(pc.page + pc.attribute);
    const bool transparent = (pc.transparency & 1) != 0;
    // The top left pixel's value is the one skipped when transparency is on. Reading it needs a
    // picture that is not empty, hence the check above.
    const uint8_t first = uint8_t(pic.rows[0] >> 4);
    for (int32_t y = r.y1; y <= r.y2; ++y) {
        const uint8_t* src = pic.rows.data() + size_t(y - at.y) * size_t(pic.row_bytes);
        for (int32_t x = r.x1; x <= r.x2; ++x) {
            const int i = x - at.x;
            // Even columns sit in the high nibble: column 5 is the low nibble of byte 2.
            const uint8_t nibble = uint8_t(i & 1 ? src[i >> 1] & 15 : src[i >> 1] >> 4);
            if (transparent && nibble == first)
                continue;
            d.mem[size_t(y * d.geo.row_bytes + x)] = uint8_t(base + nibble);
        }
    }
    disp_refresh(d, r);
    // True says that a page was loaded, not that any of its colours differ from before.
    return load;
}

}  // namespace

void lom450k_cmd_picture_draw(SimModule& m, const CmdArgs& a)
{
    Lom450kState& s = lom450k_state(m);
    const uint8_t sub = a.sub;
    if (lom450_cmd_picture_setting(m, a)) {
        // The shared code has already stored the setting; here it is also kept shifted to bits
        // 4-5, ready to be added to each pixel.
        if (sub == 'B')
            s.pict.attribute = uint8_t(m.display.pict.blink << 4);
        return;
    }
    if (sub == 'C') {
        CmdArgs restore = a;  // the clipboard's restore at the point
        restore.sub = 'K';
        lom450k_cmd_clip(m, restore);
        return;
    }
    SimPoint at;
    Lom450Picture pic;
    if (!lom450_cmd_picture_read(m, a, at, pic))
        return;
    bool palette_changed = false;
    {
        // The DispCommand ends with this block, so the view is told of the palette only after it
        // is gone.
        DispCommand c(m);
        if (pic.bpp == 1)
            draw_mono(c.d, s, pic, at);
        else if (pic.bpp == 4)
            palette_changed = draw_nibbles(c.d, s, pic, at) && c.d.auto_update;
    }
    if (palette_changed)
        m.display_link.disp_view_changed();
}

// Draws picture n at the window's corner. An image that cannot be read, is empty or has neither 1
// nor 4 bits a pixel gives false with nothing drawn.
bool lom450k_picture_key(Display& d, int n)
{
    SimModule* m = lom450_module(d);
    Lom450Picture pic;
    if (!m || !lom450_pict_read_image(d, n, pic, d.geo.width) || pic.width == 0 || pic.height == 0)
        return false;
    Lom450kState& s = lom450k_state(*m);
    const SimPoint at{d.win.x1, d.win.y1};
    if (pic.bpp == 1)
        return draw_mono(d, s, pic, at);
    if (pic.bpp != 4)
        return false;
    // Drawing comes first here too; the view is told only if a page was loaded, auto update is on
    // and there is an observer.
    if (draw_nibbles(d, s, pic, at) && d.auto_update && d.observer)
        d.observer->disp_view_changed();
    return true;
}
