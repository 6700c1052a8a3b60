// Drawing primitives on 1-bit display memory: areas in a link mode with a pattern of the
// lineage, whole-display and window shortcuts, boxes, points and lines with the pen, pen
// rectangles, decorated frames of 8 x 8 corner tiles, clipboard save and restore, area copy
// and the blink plane. Sizes come from the display's geometry; a lineage without a blink
// plane simply has none to draw on.
//
// Every primitive works on the current window `d.win` (ordered, inside the display unless a
// function says otherwise), writes the planes selected by `d.plane_sel` / `d.draw_terminal`
// and reports what it changed through disp_refresh.
#pragma once

#include <cstdint>

#include "engine/display/disp_state.h"

constexpr int DISP_FRAMES = 18;
constexpr int DISP_FRAME_BYTES = 51;

// Pattern numbers every lineage understands: every pixel, and none.
constexpr int DISP_SOLID = -1;
constexpr int DISP_EMPTY = -2;
// The pattern number that draws the display's loaded pattern record k (0..2).
constexpr int disp_pattern_record(int k)
{
    return -3 - k;
}

// Row y of the lineage's pattern n as 16 pixels, leftmost in bit 15 (an 8-pixel pattern row
// twice); n is taken modulo the number of patterns.
uint16_t disp_pattern_row(const Display& d, int n, int y);
// The pattern bit for display position (x, y).
int disp_pattern_bit(const Display& d, int n, int x, int y);

// Built-in frame record n (1..18), nullptr for other numbers.
const uint8_t* disp_frame_record(int n);

// Clips a rectangle to the display (may come back empty).
inline DispRect disp_clip(const Display& d, const DispRect& r)
{
    return DispRect{r.x1 > 0 ? r.x1 : 0, r.y1 > 0 ? r.y1 : 0,
                    r.x2 < d.geo.width ? r.x2 : d.geo.width - 1,
                    r.y2 < d.geo.height ? r.y2 : d.geo.height - 1};
}

// Pixel access on one plane of the display.
int disp_pixel_test(const Display& d, const uint8_t* plane, int x, int y);
void disp_pixel_set(const Display& d, uint8_t* plane, int x, int y, int value);

// The plane that drawing targets: the picture plane, or the terminal plane while terminal
// output draws.
uint8_t* disp_drawn_plane(Display& d);
// The blink plane, or null when the lineage has none.
uint8_t* disp_blink_plane(Display& d);

// Combines every pixel of r (clipped) with pattern n in `mode` on one plane (null: nothing).
void disp_plane_area(const Display& d, uint8_t* plane, const DispRect& r, int mode, int pattern);
// The same on the selected planes (the blink plane first); no refresh.
void disp_area(Display& d, const DispRect& r, int mode, int pattern);
// The area on an 8-bit plane in the display's colours: without a pattern modes 1 and 4 fill
// with the foreground, 2 and 5 with the background, 3 inverts; with one the pattern pixels
// take the foreground (1), the background (2) or are inverted (3), and modes 4 and 5 paint
// the pattern in foreground on background and the other way round. Inverting flips the
// three low colour bits of pixels whose attribute is 0; transparent colours are not drawn.
void disp_colour_area(const Display& d, uint8_t* plane, const DispRect& r, int mode, int pattern);
// Packed 1-bit rows (bit 7 leftmost, unzoomed) with their top-left corner at (x0, y0) on an
// 8-bit plane, inside r, in the display's colours: mode 4 paints set bits in the foreground
// and clear ones in the background, 5 the other way round, 1 and 2 paint only the set bits
// (foreground, background), 3 inverts under them; transparent colours are not drawn.
void disp_colour_bits(const Display& d, uint8_t* plane, const DispRect& r, int32_t x0, int32_t y0,
                      const uint8_t* rows, int32_t row_bytes, int32_t height, int mode);

// Draws packed 1-bit rows (bit 7 leftmost) with their top-left corner at (x0, y0), each
// source pixel zx times wide and zy times high, into the part of r that lies on the display,
// combining in `mode`.
void disp_plane_bits(const Display& d, uint8_t* plane, const DispRect& r, int32_t x0, int32_t y0,
                     const uint8_t* rows, int32_t row_bytes, int32_t height, int zx, int zy,
                     int mode);

// An image of w x h pixels (one byte a row, bit 7 leftmost) at (x, y) on the selected planes
// in `mode`, clipped to the display; no refresh.
void disp_tile(Display& d, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rows,
               int mode);

// The blink plane's link mode for picture mode m under blink mode b (0, 1, 2).
int disp_blink_mode(int m, int b);

// Whole display: the window becomes the display, then clear, set or invert (both planes).
void disp_clear_display(Display& d);
void disp_fill_display(Display& d);
void disp_invert_display(Display& d);
// The window: clear, set, invert, fill with pattern n (n = 0 draws nothing).
void disp_clear_window(Display& d);
void disp_fill_window(Display& d);
void disp_invert_window(Display& d);
void disp_pattern_window(Display& d, int n);
// One-pixel frame on the window's edge, the inside filled with pattern n.
void disp_box(Display& d, int n);
// One point with the pen in the line link mode.
void disp_point(Display& d, int32_t x, int32_t y);
// Line between the window's corners (x1, y1) and (x2, y2), in any order.
void disp_line(Display& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Frame with the pen's width and height on the window's edge.
void disp_rectangle_pen(Display& d);
// Decorated frame n on the window's edge (mode 1, 3 or 4).
void disp_frame_box(Display& d, int n, int mode);
// Clipboard buffer k: save the window, restore it with its top-left corner at the window's
// x1, y1.
void disp_clip_save(Display& d, int k);
void disp_clip_restore(Display& d, int k);
// Copies the window's contents on the planes being drawn so that its top-left corner comes to
// (tx, ty); the window moves there, cut at the display's edge (what falls beyond is dropped).
// A target that overlaps the window gets the contents as they were before the copy.
void disp_copy_area(Display& d, int32_t tx, int32_t ty);
// Blink plane := picture plane XOR invert inside the window.
void disp_blink_copy(Display& d, int invert);
// Blink plane := pattern n inside the window.
void disp_blink_pattern(Display& d, int n);
