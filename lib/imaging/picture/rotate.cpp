#include "imaging/picture/rotate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_internal.h"

ImgStatus dib_rotate_right(DibImage& dst, const DibImage& src, int angle)
{
    if (src.empty())
        return ImgError::NO_PICTURE;
    if (angle != 90 && angle != 180 && angle != 270)
        return ImgError::WRONG_PICTURE;
    const int32_t w = src.width(), h = src.height();
    const int32_t nw = angle == 180 ? w : h, nh = angle == 180 ? h : w;
    DibImage fresh;
    if (ImgStatus s = dib_alloc_like(src, nw, nh, fresh); !s)
        return s;
    // (x, y) from the result's top-left corner; source (sx, sy) likewise; storage row = h-1-y.
    for (int32_t y = 0; y < nh; ++y) {
        for (int32_t x = 0; x < nw; ++x) {
            int32_t sx, sy;
            if (angle == 90) {
                sx = w - 1 - y, sy = x;
            } else if (angle == 180) {
                sx = w - 1 - x, sy = h - 1 - y;
            } else {
                sx = y, sy = h - 1 - x;
            }
            geom_copy_pixel(src, sx, h - 1 - sy, fresh, x, nh - 1 - y);
        }
    }
    dst = std::move(fresh);
    return {};
}

namespace {

// The nearest integer, halves to the even one (as nearbyint in the default rounding mode):
// adding and taking away 1.5 * 2^52 leaves v rounded to an integer by the addition itself.
// Exact for |v| < 2^51, far beyond any picture coordinate (IEEE doubles, no fast-math).
inline int32_t rnd(double v)
{
    constexpr double SHIFT = 6755399441055744.0;
    return int32_t((v + SHIFT) - SHIFT);
}

// Fills every pixel of a fresh picture with the background of a turned palette picture.
void fill_index(DibImage& d, uint32_t index)
{
    const int bpp = d.bpp();
    const uint8_t byte = bpp == 4 ? uint8_t(index << 4 | index) : uint8_t(index);
    for (int32_t r = 0; r < d.height(); ++r)
        std::memset(d.storage_row(r), byte, size_t(d.stride));
}

ImgStatus rotate_any(DibImage& dst, const DibImage& src, int b)
{
    const double theta = 3.141592653589793 * b / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    const double d = src.width() - 1, e = src.height() - 1;
    const int32_t xs[4] = {0, rnd(-e * s), rnd(d * c - e * s), rnd(d * c)};
    const int32_t ys[4] = {0, rnd(e * c), rnd(d * s + e * c), rnd(d * s)};
    int32_t minx = xs[0], maxx = xs[0], miny = ys[0], maxy = ys[0];
    for (int k = 1; k < 4; ++k) {
        minx = std::min(minx, xs[k]);
        maxx = std::max(maxx, xs[k]);
        miny = std::min(miny, ys[k]);
        maxy = std::max(maxy, ys[k]);
    }
    DibImage out;
    if (ImgStatus s = dib_alloc_like(src, maxx - minx + 1, maxy - miny + 1, out); !s)
        return s;
    const int bpp = src.bpp();
    const int32_t sw = src.width(), sh = src.height();
    const int32_t top_left_row = sh - 1;
    if (bpp == 4 || bpp == 8)
        fill_index(out, dib_get_index(src, 0, 0));
    // Deeper pixels outside the source take the top-left pixel's bytes.
    const int n = bpp / 8;
    uint8_t corner[4] = {};
    if (bpp >= 16)
        std::memcpy(corner, src.storage_row(top_left_row), size_t(n));

    const int32_t nw = out.width(), nh = out.height();
    std::vector<double> rc(static_cast<size_t>(nw)), rs(static_cast<size_t>(nw));
    for (int32_t j = 0; j < nw; ++j) {
        const double rr = j + minx;
        rc[size_t(j)] = rr * c;
        rs[size_t(j)] = rr * s;
    }
    // Tiles of 64 x 64 result pixels keep the source rows they read in the cache.
    constexpr int32_t TILE = 64;
    for (int32_t i0 = 0; i0 < nh; i0 += TILE) {
        const int32_t i1 = std::min(nh, i0 + TILE);
        for (int32_t j0 = 0; j0 < nw; j0 += TILE) {
            const int32_t j1 = std::min(nw, j0 + TILE);
            for (int32_t i = i0; i < i1; ++i) {
                const double ss = (i + miny) * s, sc = (i + miny) * c;
                uint8_t* o = out.storage_row(i);
                for (int32_t j = j0; j < j1; ++j) {
                    const int32_t x = rnd(rc[size_t(j)] + ss), y = rnd(sc - rs[size_t(j)]);
                    const bool inside = x >= 0 && x < sw && y >= 0 && y < sh;
                    if (bpp == 24) {
                        const uint8_t* p = inside ? src.storage_row(y) + size_t(x) * 3 : corner;
                        uint8_t* q = o + size_t(j) * 3;
                        q[0] = p[0];
                        q[1] = p[1];
                        q[2] = p[2];
                    } else if (bpp >= 16) {
                        const uint8_t* p =
                            inside ? src.storage_row(y) + size_t(x) * size_t(n) : corner;
                        std::memcpy(o + size_t(j) * size_t(n), p, size_t(n));
                    } else if (inside) {
                        geom_copy_pixel(src, x, y, out, j, i);
                    }
                }
            }
        }
    }
    dst = std::move(out);
    return {};
}

}  // namespace

ImgStatus dib_rotate(DibImage& dst, const DibImage& src, int degrees)
{
    if (&dst == &src)
        return dib_rotate_in_place(dst, degrees);
    dib_free(dst);
    if (src.empty())
        return ImgError::NO_PICTURE;
    // The counter-clockwise angle, brought into 0..359.
    const int64_t dg = degrees;
    const int b = int(dg >= 0 ? (360 - dg % 360) % 360 : -dg % 360);
    if (b == 0)
        return dib_duplicate(src, dst);
    if (b == 90 || b == 180 || b == 270)
        return dib_rotate_right(dst, src, b);
    return rotate_any(dst, src, b);
}

ImgStatus dib_rotate_in_place(DibImage& dib, int degrees)
{
    DibImage turned;
    if (ImgStatus s = dib_rotate(turned, dib, degrees); !s)
        return s;
    dib = std::move(turned);
    return {};
}
