// The colour windows: the palette window "Colors" of 4- and 8-bit pictures (a grid of the
// palette) and the colour picker of 16- and 24-bit pictures (a colour field, a shade strip,
// a blend strip, red, green and blue numbers and two swatches). In both the left button
// chooses the drawing colour and the right button the transparent colour.
#pragma once

#include "pixelforge/core/bme_state.h"

#include <string>

constexpr ColorRef BME_BUTTON_FACE = 0xF0F0F0;
constexpr ColorRef BME_MARK_TRANSPARENT = 0xDC00DC;  // (220, 0, 220)

enum class ColourWindow { NONE, PALETTE, PICKER };

// The window the edited picture gets: none for 1 bit, the picker from 16 bits on.
ColourWindow bme_colour_window_kind(const PixelForgeState& st);

// Prepares the state for the window of bme_colour_window_kind: the palette grid (the
// selected entry kept inside the palette, the drawing colour taken from it) or the picker
// (black and white, its field and strips built). Marks the window open.
ColourWindow bme_colour_window_open(PixelForgeState& st);
void bme_colour_window_close(PixelForgeState& st);

// ---- Palette window ----
// Grid: fewer than 8 colours in one row of 24-pixel cells, up to 64 colours 8 per row of 24
// pixels, more 16 per row of 14 pixels.
void bme_palette_layout(PixelForgeState& st);
// Client size: cells_per_row x cell_size + 1 by cell_rows x cell_size + 1.
int32_t bme_palette_client_width(const PixelForgeState& st);
int32_t bme_palette_client_height(const PixelForgeState& st);
// The client area as the window paints it.
Raster bme_palette_paint(const PixelForgeState& st);
// The entry under a client position, -1 outside the grid's cells.
int32_t bme_palette_hit(const PixelForgeState& st, int32_t x, int32_t y);
// A press on a cell: left chooses the drawing colour, right sets or drops the transparent
// colour.
void bme_palette_click(PixelForgeState& st, int32_t x, int32_t y, bool right);

// ---- Colour picker ----
constexpr int32_t PICKER_WIDTH = 298, PICKER_HEIGHT = 272;

struct PickerRect {
    int32_t x0, y0, x1, y1;  // inclusive
    bool contains(int32_t x, int32_t y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
constexpr PickerRect PICKER_FIELD{0, 0, 255, 191};
constexpr PickerRect PICKER_SHADE{261, 0, 276, 191};
constexpr PickerRect PICKER_BLEND{282, 0, 297, 191};
constexpr PickerRect PICKER_CURRENT{64, 217, 127, 266};
constexpr PickerRect PICKER_KEY{192, 217, 255, 266};

// The RGB565 look: a colour as a 16-bit picture stores it.
ColorRef bme_rgb565_look(ColorRef c);
// True when the document's pictures have 16 bits (its first picture is tested).
bool bme_picker_look565(const PixelForgeState& st);

// The colour field (256 x 192): the six faces of the colour cube as a cross, seven pure
// colour squares in the free corners, black elsewhere.
Raster bme_picker_field_build(bool look565);
// White to c to black, one colour per row (16 x 192).
Raster bme_picker_shade_build(ColorRef c, bool look565);
// a at the top to b at the bottom (16 x 192).
Raster bme_picker_blend_build(ColorRef a, ColorRef b, bool look565);

// Takes a colour: with rebuild the strips are built anew from it (with keep_base the blend
// ends in the colour shown before); as the transparent colour, or else as the drawing colour.
// True when the number fields must show the colour.
bool bme_picker_take(PixelForgeState& st, ColorRef colour, bool rebuild, bool keep_base,
                     bool as_transparent);

// The picker's mouse. Only the left button alone or the right button alone count (no other
// button, no Shift or Ctrl). While a button is held the point stays inside the area it was
// pressed in.
struct PickerMouse {
    bool press = false;  // a button press (else a move)
    bool left = false, right = false, middle = false;
    bool shift = false, ctrl = false;
    int32_t x = 0, y = 0;
};
struct PickerClip {
    bool active = false;
    PickerRect area{};
};
// True when the number fields must show st.draw_colour.
bool bme_picker_mouse(PixelForgeState& st, PickerClip& clip, const PickerMouse& m);
// Where the mouse pointer is held while a button is: a point outside the held area is moved
// to its nearest point inside. True when the point was moved.
bool bme_picker_confine(const PickerClip& clip, int32_t& x, int32_t& y);
// A button released: the area is free again; after the right button the canvas shows the
// new transparency.
void bme_picker_release(PixelForgeState& st, PickerClip& clip, bool right);

// The number fields as typed (decimal, empty = 0, each modulo 256): the new drawing colour;
// the blend runs to the colour shown before.
void bme_picker_typed(PixelForgeState& st, const std::string& red, const std::string& green,
                      const std::string& blue);
