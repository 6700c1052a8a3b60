// Pixel surfaces and their drawing routines.
#include "pixelforge/core/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "imaging/picture/line_walk.h"

Raster raster_make(int32_t width, int32_t height, bool mono, ColorRef fill)
{
    Raster r;
    // This return comes before any field is set, so a refused size yields the default raster: 0 x
    // 0, no pixels, and mono false even when a monochrome one was asked for.
    if (width < 1 || height < 1)
        return r;
    r.width = width;
    r.height = height;
    r.mono = mono;
    // r.mono must already be set here, because raster_ink reads it to turn the fill into black or
    // white.
    r.px.assign(size_t(width) * size_t(height), raster_ink(r, fill));
    return r;
}

ColorRef raster_ink(const Raster& r, ColorRef colour)
{
    colour &= 0xFFFFFF;
    if (!r.mono)
        return colour;
    // Brightness with the usual weights of red, green and blue, out of 255 * 1000.
    const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = colour >> 16;
    // The weights add up to 1000, so a grey of 128 gives exactly 128000 and turns white, while 127
    // turns black. Pure green (149685) becomes white, pure red (76245) and pure blue (29070)
    // black.
    return red * 299 + green * 587 + blue * 114 >= 128 * 1000 ? RASTER_WHITE : RASTER_BLACK;
}

ColorRef raster_get(const Raster& r, int32_t x, int32_t y)
{
    return r.inside(x, y) ? r.at(x, y) : RASTER_BLACK;
}

void raster_set(Raster& r, int32_t x, int32_t y, ColorRef colour)
{
    if (r.inside(x, y))
        r.at(x, y) = raster_ink(r, colour);
}

void raster_fill(Raster& r, ColorRef colour)
{
    std::fill(r.px.begin(), r.px.end(), raster_ink(r, colour));
}

void raster_fill_rect(Raster& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ColorRef colour)
{
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // Clipping relies on the corners being sorted: it only raises the low ones and lowers the high
    // ones. On an empty raster y1 becomes -1 and no row is visited.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, r.width - 1);
    y1 = std::min(y1, r.height - 1);
    const ColorRef c = raster_ink(r, colour);
    for (int32_t y = y0; y <= y1; ++y)
        std::fill_n(&r.at(x0, y), std::max(0, x1 - x0 + 1), c);
}

void raster_line(Raster& r, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ColorRef colour)
{
    const ColorRef c = raster_ink(r, colour);
    // Each pixel is tested on its own rather than the ends being clipped first, so the visible
    // part of a line keeps the same steps as the whole line would have.
    line_walk(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
        if (r.inside(x, y))
            r.at(x, y) = c;
    });
}

void raster_rect(Raster& r, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 ColorRef colour, bool solid)
{
    if (solid) {
        raster_fill_rect(r, left, top, right, bottom, colour);
        return;
    }
    // The sides share their corner pixels, which is harmless as all are set to one colour. Each
    // side is clipped by itself, so a side outside the raster vanishes instead of moving to its
    // edge.
    raster_fill_rect(r, left, top, right, top, colour);
    raster_fill_rect(r, left, bottom, right, bottom, colour);
    raster_fill_rect(r, left, top, left, bottom, colour);
    raster_fill_rect(r, right, top, right, bottom, colour);
}

namespace {

// For each row of a w x h box, how many pixels the ellipse leaves out on either side: pixels
// whose centres lie inside the ellipse that touches the box's outer edges, widened so that
// the widest row reaches the sides and kept at least one pixel (two for an even width) wide
// so that the top and bottom rows touch their sides too.
std::vector<int32_t> ellipse_insets(int32_t w, int32_t h)
{
    const double a = w / 2.0, b = h / 2.0;
    std::vector<int32_t> inset(size_t(h), 0);
    // Only the upper half, with the middle row of an odd height, is computed; each value is
    // written to the mirrored row too, which makes the symmetry exact.
    for (int32_t i = 0; i < (h + 1) / 2; ++i) {
        const double dy = b - (i + 0.5);
        const double half = a * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (b * b)));
        // The first column whose centre, n + 0.5, is not left of the ellipse. The 1e-9 keeps a
        // centre lying on the curve from being lost to rounding. In a 5 x 5 box the top row has dy
        // 2 and half 1.5, so n is 1, and the insets are 1, 0, 0, 0, 1.
        const int32_t n = int32_t(std::ceil(a - half - 0.5 - 1e-9));
        inset[size_t(i)] = inset[size_t(h - 1 - i)] = std::clamp(n, 0, (w - 1) / 2);
    }
    // In a flat box even the widest row can miss the sides: 20 x 2 gives an inset of 1 in both
    // rows, which becomes 0 here.
    const int32_t least = *std::min_element(inset.begin(), inset.end());
    for (int32_t& n : inset)
        n -= least;
    return inset;
}

}  // namespace

void raster_ellipse(Raster& r, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    ColorRef colour, bool solid)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    const int32_t w = right - left + 1, h = bottom - top + 1;
    // Boxes of more than 2^26 pixels draw nothing, which also bounds the inset list. The product
    // is taken in 64 bits so that it cannot overflow. After the sorting h is at least 1, as
    // ellipse_insets needs.
    if (int64_t(w) * h > int64_t(1) << 26)
        return;
    const std::vector<int32_t> inset = ellipse_insets(w, h);
    for (int32_t i = 0; i < h; ++i) {
        const int32_t y = top + i, n = inset[size_t(i)];
        // Taking the first and last rows here also keeps the i - 1 and i + 1 lookups below within
        // the list.
        if (solid || i == 0 || i == h - 1) {
            raster_fill_rect(r, left + n, y, right - n, y, colour);
            continue;
        }
        // The border of the solid ellipse: this row's ends, widened to where the rows above
        // and below begin, so that the ring has no gaps.
        const int32_t next = std::max(inset[size_t(i - 1)], inset[size_t(i + 1)]);
        // With n = 1 and a neighbouring inset of 3, run is 2: columns 1 and 2 are set and meet the
        // neighbour's column 3 at a corner.
        const int32_t run = std::max(n, next - 1);
        raster_fill_rect(r, left + n, y, left + run, y, colour);
        raster_fill_rect(r, right - run, y, right - n, y, colour);
    }
}

void raster_flood(Raster& r, int32_t x, int32_t y, ColorRef colour)
{
    if (!r.inside(x, y))
        return;
    const ColorRef target = r.at(x, y), fill = raster_ink(r, colour);
    // Without this the filled pixels would still match target and the loop would never run out of
    // seeds.
    if (target == fill)
        return;
    std::vector<std::pair<int32_t, int32_t>> seeds{{x, y}};
    while (!seeds.empty()) {
        auto [sx, sy] = seeds.back();
        seeds.pop_back();
        // A run filled since this seed was stored may already have covered it.
        if (r.at(sx, sy) != target)
            continue;
        int32_t x0 = sx, x1 = sx;
        while (x0 > 0 && r.at(x0 - 1, sy) == target)
            --x0;
        while (x1 < r.width - 1 && r.at(x1 + 1, sy) == target)
            ++x1;
        std::fill_n(&r.at(x0, sy), x1 - x0 + 1, fill);
        for (int32_t ny : {sy - 1, sy + 1}) {
            if (ny < 0 || ny >= r.height)
                continue;
            bool in_run = false;
            // One seed for each unbroken run is enough, since a popped seed is widened to its full
            // run, even beyond x0 and x1. Looking only at x0..x1 keeps the fill from passing
            // corner to corner.
            for (int32_t i = x0; i <= x1; ++i) {
                const bool hit = r.at(i, ny) == target;
                if (hit && !in_run)
                    seeds.emplace_back(i, ny);
                in_run = hit;
            }
        }
    }
}

void raster_copy(Raster& dst, int32_t dx, int32_t dy, const Raster& src, int32_t sx, int32_t sy,
                 int32_t w, int32_t h)
{
    // Clip against the source, then against the destination.
    if (sx < 0) {
        // What is cut off the source's left also moves the destination: sx = -3, dx = 5, w = 10
        // become sx = 0, dx = 8, w = 7.
        w += sx;
        dx -= sx;
        sx = 0;
    }
    if (sy < 0) {
        h += sy;
        dy -= sy;
        sy = 0;
    }
    if (dx < 0) {
        w += dx;
        sx -= dx;
        dx = 0;
    }
    if (dy < 0) {
        h += dy;
        sy -= dy;
        dy = 0;
    }
    // The right and bottom limits come last because they depend on the final offsets. A block
    // wholly outside ends with a size of zero or less.
    w = std::min({w, src.width - sx, dst.width - dx});
    h = std::min({h, src.height - sy, dst.height - dy});
    if (w <= 0 || h <= 0)
        return;
    // Stored pixels are already in their raster's form, so only a copy from colour to monochrome
    // needs converting.
    const bool same = src.mono == dst.mono || !dst.mono;
    for (int32_t j = 0; j < h; ++j) {
        const ColorRef* from = &src.at(sx, sy + j);
        ColorRef* to = &dst.at(dx, dy + j);
        if (same)
            std::copy_n(from, w, to);
        else
            for (int32_t i = 0; i < w; ++i)
                to[i] = raster_ink(dst, from[i]);
    }
}
