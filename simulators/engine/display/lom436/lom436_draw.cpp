// Drawing on the family's one plane: areas, points and lines, square and cut-corner frames,
// clipboard buffer 0, packed rows and the hardcopy reply.
#include <algorithm>
#include <cstdlib>

#include "imaging/picture/line_walk.h"
#include "engine/display/disp_draw.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

// Both o (the old pixel) and p (the new one) must be 0 or 1, since !p serves as the inverse bit. A
// new 0 leaves the old pixel alone in the set, clear and invert modes, but overwrites it in the
// two replace modes.
int link_pixel(int o, int p, int mode)
{
    switch (mode) {
    case DISP_MODE_SET: return o | p;
    case DISP_MODE_CLEAR: return o & !p;
    case DISP_MODE_INVERT: return o ^ p;
    case DISP_MODE_REPLACE: return p;
    case DISP_MODE_REPLACE_INV: return !p;
    default: return o;
    }
}

}  // namespace

void lom436_area(Display& d, const DispRect& r, int mode, int pattern)
{
    disp_plane_area(d, d.mem.data(), r, mode, pattern);
    disp_refresh(d, r);
}

void lom436_point(Display& d, int x, int y, int mode)
{
    // Points outside are dropped, so a sloped line may run past the display's edge.
    if (x < 0 || y < 0 || x >= d.geo.width || y >= d.geo.height)
        return;
    uint8_t* plane = d.mem.data();
    const int o = disp_pixel_test(d, plane, x, y);
    // A point takes modes 3 and 5 both as inverting.
    switch (mode) {
    case DISP_MODE_SET:
    case DISP_MODE_REPLACE: disp_pixel_set(d, plane, x, y, 1); break;
    case DISP_MODE_CLEAR: disp_pixel_set(d, plane, x, y, 0); break;
    case DISP_MODE_INVERT:
    case DISP_MODE_REPLACE_INV: disp_pixel_set(d, plane, x, y, !o); break;
    default: break;
    }
    disp_refresh(d, DispRect{x, y, x, y});
}

void lom436_line(Display& d, int x1, int y1, int x2, int y2, int mode)
{
    // Level and upright lines go through the area operation and follow its modes, while sloped
    // lines follow those of lom436_point. The ends are sorted because a rectangle needs its
    // smaller corner first.
    if (y1 == y2 || x1 == x2) {
        lom436_area(
            d, DispRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)},
            mode, LOM436_NO_PATTERN);
        return;
    }
    line_walk(
        x1, y1, x2, y2, [&](int32_t x, int32_t y) { lom436_point(d, x, y, mode); },
        LineSteps::MODULE);
}

void lom436_rectangle(Display& d, const DispRect& r, int mode, bool rounded)
{
    if (!rounded) {
        lom436_line(d, r.x1, r.y1, r.x2, r.y1, mode);
        // The sides leave out the rows of the top and bottom lines, so that inverting does not
        // undo a corner. For 0,0..9,5 the level lines cover x 0..9 and the sides y 1..4. A frame
        // one row high has no bottom line, and one a column wide has no left side.
        if (r.y2 - r.y1 >= 2)
            lom436_line(d, r.x2, r.y1 + 1, r.x2, r.y2 - 1, mode);
        if (r.y2 != r.y1)
            lom436_line(d, r.x1, r.y2, r.x2, r.y2, mode);
        if (r.y2 - r.y1 >= 2 && r.x2 != r.x1)
            lom436_line(d, r.x1, r.y1 + 1, r.x1, r.y2 - 1, mode);
        return;
    }
    // Lines shortened by two at each end and a dot inside each corner.
    if (r.x2 - r.x1 >= 4) {
        // For 0,0..9,9 the top line covers x 2..7 and the dots fall on (1,1) and (8,1), so the
        // corner pixels keep their old content.
        lom436_line(d, r.x1 + 2, r.y1, r.x2 - 2, r.y1, mode);
        lom436_line(d, r.x1 + 2, r.y2, r.x2 - 2, r.y2, mode);
    }
    if (r.y2 - r.y1 >= 4) {
        lom436_line(d, r.x2, r.y1 + 2, r.x2, r.y2 - 2, mode);
        lom436_line(d, r.x1, r.y1 + 2, r.x1, r.y2 - 2, mode);
    }
    if (r.x2 - r.x1 >= 2 && r.y2 - r.y1 >= 2) {
        lom436_point(d, r.x2 - 1, r.y1 + 1, mode);
        lom436_point(d, r.x2 - 1, r.y2 - 1, mode);
        lom436_point(d, r.x1 + 1, r.y2 - 1, mode);
        lom436_point(d, r.x1 + 1, r.y1 + 1, mode);
    }
}

void lom436_box(Display& d, const DispRect& r, int pattern, bool rounded)
{
    // The inside comes first: a rounded frame's corner dots lie within it, and a later fill would
    // overwrite them.
    lom436_area(d, DispRect{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1}, DISP_MODE_REPLACE, pattern);
    lom436_rectangle(d, r, DISP_MODE_SET, rounded);
}

void lom436_clip_save(Display& d, const DispRect& r)
{
    // The shared clipboard code takes its area from d.win, so saving and restoring both leave the
    // window changed.
    d.win = r;
    disp_clip_save(d, 0);
}

void lom436_clip_restore(Display& d, int x, int y)
{
    d.win = DispRect{x, y, x, y};
    disp_clip_restore(d, 0);
}

void lom436_clip_restore_home(Display& d)
{
    lom436_clip_restore(d, d.clip[0].x, d.clip[0].y);
}

DispRect lom436_bits(Display& d, int x, int y, const uint8_t* rows, int row_bytes, int width,
                     int height, int zx, int zy, int mode, int pattern)
{
    // Cutting changes only the target range. Source positions are still counted from the uncut x
    // and y, so at x = -3 and zoom 1 drawing starts with the source's fourth column.
    const DispRect r = disp_clip(d, DispRect{x, y, x + width * zx - 1, y + height * zy - 1});
    if (r.empty() || width <= 0 || height <= 0)
        return r;
    uint8_t* plane = d.mem.data();
    for (int py = r.y1; py <= r.y2; ++py) {
        const uint8_t* src = rows + size_t((py - y) / zy) * size_t(row_bytes);
        for (int px = r.x1; px <= r.x2; ++px) {
            // Runs from target to source, so a zoomed dot is repeated without gaps: with x = 10
            // and zx = 2, pixels 14 and 15 both read source column 2.
            const int sx = (px - x) / zx;
            int p = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
            // The pattern is looked up by display position, not by position in the source, so it
            // runs on across neighbouring characters.
            p &= disp_pattern_bit(d, pattern, px, py);
            disp_pixel_set(d, plane, px, py,
                           link_pixel(disp_pixel_test(d, plane, px, py), p, mode));
        }
    }
    disp_refresh(d, r);
    return r;
}

// Reads r without cutting it, so r must lie within the display. The rows start at r's left edge
// and not at a byte of the plane: for x 10..25 that is 16 dots in 2 bytes.
std::vector<uint8_t> lom436_hardcopy(const Display& d, const DispRect& r, char order)
{
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    const int rb = (r.x2 - r.x1) / 8 + 1;
    std::vector<uint8_t> rows(size_t(rb) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (disp_pixel_test(d, d.mem.data(), r.x1 + x, r.y1 + y))
                rows[size_t(y * rb + x / 8)] |= uint8_t(0x80 >> (x & 7));
    std::vector<uint8_t> out{uint8_t(w), uint8_t(h)};
    const std::vector<uint8_t> dots = lom436_pack(order, rows, w, h);
    out.insert(out.end(), dots.begin(), dots.end());
    return out;
}
