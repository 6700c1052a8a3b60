// The bitmap editor's pixel surfaces: the working bitmap, the undo states and every scratch
// picture the tools draw on.
//
// A Raster is a grid of colours 0x00BBGGRR (red in the low byte), rows from the top. A
// monochrome raster holds only black (0) and white (0xFFFFFF): every colour written to it is
// first turned into the nearer of the two. The drawing routines set whole pixels (no
// antialiasing); coordinates outside the raster are left out.
#pragma once

#include "imaging/picture/dib.h"

#include <cstdint>
#include <vector>

constexpr ColorRef RASTER_BLACK = 0x000000;
constexpr ColorRef RASTER_WHITE = 0xFFFFFF;

struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    bool mono = false;
    std::vector<ColorRef> px;  // width x height, row by row from the top

    bool empty() const { return px.empty(); }
    bool inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // No range check.
    const ColorRef& at(int32_t x, int32_t y) const
    {
        return px[size_t(y) * size_t(width) + size_t(x)];
    }
    ColorRef& at(int32_t x, int32_t y) { return px[size_t(y) * size_t(width) + size_t(x)]; }
};

// A raster of width x height filled with colour; an empty one for a size below 1.
Raster raster_make(int32_t width, int32_t height, bool mono, ColorRef fill = RASTER_WHITE);

// The colour as the raster stores it: the nearer of black and white on a monochrome raster
// (by brightness), the colour without its high byte otherwise.
ColorRef raster_ink(const Raster& r, ColorRef colour);

// The pixel's colour; black outside the raster.
ColorRef raster_get(const Raster& r, int32_t x, int32_t y);
void raster_set(Raster& r, int32_t x, int32_t y, ColorRef colour);

void raster_fill(Raster& r, ColorRef colour);
// Fills the inclusive rectangle (x0, y0)-(x1, y1) (corners in any order).
void raster_fill_rect(Raster& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ColorRef colour);

// A one-pixel line from (x0, y0) to (x1, y1), both ends included.
void raster_line(Raster& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ColorRef colour);

// The rectangle through the pixels left..right and top..bottom inclusive: its one-pixel
// outline, or the whole box when solid.
void raster_rect(Raster& r, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 ColorRef colour, bool solid);

// The ellipse inscribed in the box left..right, top..bottom inclusive: it touches all four
// sides, is symmetric in both axes, and its outline is a connected ring of one-pixel steps
// (the border of the solid ellipse). Solid fills the inside as well.
void raster_ellipse(Raster& r, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    ColorRef colour, bool solid);

// Fills the area of the colour found at (x, y) that contains (x, y), its pixels joined side
// by side (not corner to corner), with colour. Nothing outside the raster.
void raster_flood(Raster& r, int32_t x, int32_t y, ColorRef colour);

// Copies the w x h block of src at (sx, sy) to (dx, dy) of dst; parts outside either raster
// are left out. The colours go through raster_ink of dst.
void raster_copy(Raster& dst, int32_t dx, int32_t dy, const Raster& src, int32_t sx, int32_t sy,
                 int32_t w, int32_t h);
