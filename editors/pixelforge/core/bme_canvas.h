// The canvas: the enlarged picture with its grid and an actual-size copy, strokes of the
// mouse, colour picks and the 100 ms timer. The window forwards its events here.
#pragma once

#include "pixelforge/core/bme_state.h"

#include <cstdint>

// Where the actual-size copy goes (x < 0: there is none).
struct CanvasCopyPlace {
    int32_t x = -1, y = -1;
};
CanvasCopyPlace bme_canvas_copy_place(const PixelForgeState& st);

// Paints the canvas into pixels of 0xFFRRGGBB (stride in pixels) of width x height (the
// client area plus one pixel each way): grey background, the picture enlarged at (1, 1)
// (the view bitmap while the document is transparent and no stroke runs), the grid and the
// actual-size copy when zoom is above 2.
void bme_canvas_paint(const PixelForgeState& st, uint32_t* out, int32_t stride, int32_t width,
                      int32_t height);

// A canvas position (client pixels) as a picture position.
int32_t bme_canvas_to_picture(const PixelForgeState& st, int32_t v);

// Mouse events with client positions. The left press inside the enlarged picture starts a
// stroke (true: the window takes the mouse); the release stores it as an undo state; a right
// press during a stroke abandons it, without one it picks the colour under the pointer.
bool bme_canvas_left_down(PixelForgeState& st, int32_t x, int32_t y);
void bme_canvas_move(PixelForgeState& st, int32_t x, int32_t y);
void bme_canvas_left_up(PixelForgeState& st);
void bme_canvas_right_down(PixelForgeState& st, int32_t x, int32_t y);
// Right double click or middle press: inverse colour on a two-colour picture.
void bme_canvas_inverse(PixelForgeState& st, int32_t x, int32_t y);

// The canvas's 100 ms tick. True when the position text must be cleared (the pointer at
// (cursor_x, cursor_y) in client pixels lies off the picture, no stroke runs and no menu
// help is shown). Also counts the animation down; at 0 next() shows the next picture.
bool bme_canvas_timer(PixelForgeState& st, int32_t cursor_x, int32_t cursor_y,
                      bool menu_help_shown);

// Tool and colour selection: the colour command (311..313) and the tool command (341..347),
// with their marks through the view.
void bme_select_colour(PixelForgeState& st, int32_t id);
void bme_select_tool(PixelForgeState& st, int32_t id);
