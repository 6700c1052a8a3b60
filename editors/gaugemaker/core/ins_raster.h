// The instrument's rasteriser: solid shapes without antialiasing on 24-bit pictures (rows of
// blue, green, red). Points are pixel centres in picture coordinates (x to the right, y down);
// everything is clipped to the picture. Polygons are filled by the nonzero winding rule with
// the pixels whose centres lie inside, an edge counting as inside on its left and top sides
// only, so shapes that share an edge never overlap.
#pragma once

#include <span>

#include "imaging/picture/dib.h"

struct InsPoint {
    int x = 0;
    int y = 0;
    bool operator==(const InsPoint&) const = default;
};

struct InsPointF {
    double x = 0;
    double y = 0;
};

// Every pixel.
void raster_fill(DibImage& dib, ColorRef colour);

// One pixel; nothing outside the picture.
void raster_pixel(DibImage& dib, int x, int y, ColorRef colour);

// A one-pixel line from a to b; b itself is left out (a single pixel when a equals b).
void raster_line(DibImage& dib, InsPoint a, InsPoint b, ColorRef colour);

// The inside of a closed polygon (nonzero winding).
void raster_polygon(DibImage& dib, std::span<const InsPointF> points, ColorRef colour);

// A line of the given width with flat ends exactly at a and b; width 1 or less is a
// one-pixel line.
void raster_thick_line(DibImage& dib, InsPoint a, InsPoint b, int width, ColorRef colour);

// The disk of radius r around the pixel (cx, cy): 2r - 1 pixels across; nothing for r < 1.
void raster_disk(DibImage& dib, int cx, int cy, int r, ColorRef colour);

// The part of that disk from the ray through `from` counter-clockwise (as seen on the screen)
// to the ray through `to`, with both edge rays; the whole disk when the rays coincide.
void raster_pie(DibImage& dib, int cx, int cy, int r, InsPoint from, InsPoint to, ColorRef colour);

// Copies a 24-bit picture onto another with its top-left corner at (x, y), clipped.
void raster_blit(DibImage& dst, const DibImage& src, int x, int y);
