#include "imaging/picture/composite.h"

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <new>
#include <vector>

#include "imaging/picture/depth.h"

namespace {

struct KeyBytes {
    uint8_t b, g, r;
    bool matches(const uint8_t* p) const { return p[0] == b && p[1] == g && p[2] == r; }
};

KeyBytes key_bytes(ColorRef key)
{
    const BgrTriple k = bgr_of(key);
    return KeyBytes{k.b, k.g, k.r};
}

// The source rows and columns that land inside the destination: i in [i0, i1), j in [j0, j1).
struct Overlap {
    int32_t i0, i1, j0, j1;
    bool empty() const { return i0 >= i1 || j0 >= j1; }
};

Overlap overlap(const DibImage& dst, const DibImage& src, int32_t x, int32_t y)
{
    const int64_t i0 = std::max<int64_t>(0, -int64_t(y)), j0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t i1 = std::min<int64_t>(src.height(), int64_t(dst.height()) - y);
    const int64_t j1 = std::min<int64_t>(src.width(), int64_t(dst.width()) - x);
    return Overlap{int32_t(i0), int32_t(std::max(i0, i1)), int32_t(j0), int32_t(std::max(j0, j1))};
}

// Both pictures made 24-bit.
ImgStatus both_24(DibImage& a, DibImage& b)
{
    if (a.empty() || b.empty())
        return ImgError::NO_PICTURE;
    if (ImgStatus s = dib_to_24(a); !s)
        return s;
    return dib_to_24(b);
}

ImgStatus paste_where(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y,
                      bool want_key)
{
    if (ImgStatus s = both_24(dst, src); !s)
        return s;
    const KeyBytes k = key_bytes(key);
    const Overlap o = overlap(dst, src, x, y);
    if (o.empty())
        return {};
    for (int32_t i = o.i0; i < o.i1; ++i) {
        const uint8_t* in = src.row(i);
        uint8_t* out = dst.row(y + i);
        for (int32_t j = o.j0; j < o.j1; ++j) {
            const uint8_t* p = in + 3 * size_t(j);
            if (k.matches(p) == want_key) {
                uint8_t* q = out + 3 * (size_t(x) + size_t(j));
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
        }
    }
    return {};
}

}  // namespace

ImgStatus dib_paste_keyed(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y)
{
    return paste_where(dst, src, key, x, y, false);
}

ImgStatus dib_paste_key_pixels(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y)
{
    return paste_where(dst, src, key, x, y, true);
}

void blend_pixel(uint8_t* out, const uint8_t* centre, const uint8_t* neighbour, int w)
{
    for (int k = 0; k < 3; ++k) {
        const int v = out[k] + w * (int(neighbour[k]) - int(centre[k])) / 100;
        out[k] = uint8_t(std::clamp(v, 0, 255));
    }
}

ImgStatus dib_paste_smooth(DibImage* dst_arg, DibImage& src, ColorRef key, int32_t x, int32_t y,
                           const PasteWeights& w)
{
    DibImage& dst = dst_arg ? *dst_arg : src;
    if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0)
        return dib_paste_keyed(dst, src, key, x, y);
    if (ImgStatus s = both_24(src, dst); !s)
        return s;
    DibImage out;  // starts as dst: key pixels already show the destination
    if (ImgStatus s = dib_duplicate(dst, out); !s)
        return s;
    const KeyBytes k = key_bytes(key);
    const int32_t sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    const Overlap o = overlap(dst, src, x, y);
    if (o.empty()) {
        dst = std::move(out);
        return {};
    }
    // The kind of every source pixel (1 key, 0 not), with a frame of 2 around the source so
    // that neighbours outside it match neither kind.
    const size_t kw = size_t(sw) + 2;
    std::vector<uint8_t> kind;
    try {
        kind.assign(kw * (size_t(sh) + 2), 2);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    for (int32_t i = 0; i < sh; ++i) {
        const uint8_t* p = src.row(i);
        uint8_t* m = kind.data() + (size_t(i) + 1) * kw + 1;
        for (int32_t j = 0; j < sw; ++j, p += 3)
            m[j] = k.matches(p) ? 1 : 0;
    }
    static constexpr int ORTH[4][2] = {
        {-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // left, right, above, below
    static constexpr int DIAG[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const ptrdiff_t step = ptrdiff_t(kw);
    std::vector<uint8_t> edge(static_cast<size_t>(sw));
    for (int32_t i = o.i0; i < o.i1; ++i) {
        const uint8_t* srow = src.row(i);
        const uint8_t* drow = dst.row(y + i);
        uint8_t* orow = out.row(y + i);
        const uint8_t* m = kind.data() + (size_t(i) + 1) * kw + 1;
        // Pixels whose eight neighbours are all of their own kind need no blending.
        const uint8_t *up = m - step, *dn = m + step;
        for (int32_t j = o.j0; j < o.j1; ++j) {
            const uint8_t v = m[j];
            edge[size_t(j)] =
                uint8_t((up[j - 1] != v) | (up[j] != v) | (up[j + 1] != v) | (m[j - 1] != v) |
                        (m[j + 1] != v) | (dn[j - 1] != v) | (dn[j] != v) | (dn[j + 1] != v));
        }
        for (int32_t j = o.j0; j < o.j1;) {
            if (!edge[size_t(j)]) {  // a span of such pixels: copied, or left showing dst
                int32_t e = j + 1;
                while (e < o.j1 && !edge[size_t(e)] && m[e] == m[j])
                    ++e;
                if (m[j] == 0)
                    std::memcpy(orow + 3 * (size_t(x) + size_t(j)), srow + 3 * size_t(j),
                                3 * size_t(e - j));
                j = e;
                continue;
            }
            const uint8_t self = m[j], other = self ^ 1;
            const uint8_t* c = m + j;
            const bool is_key = self == 1;
            const size_t px = size_t(x) + size_t(j);
            uint8_t* q = orow + 3 * px;
            const uint8_t* centre = is_key ? drow + 3 * px : srow + 3 * size_t(j);
            if (!is_key) {
                q[0] = centre[0];
                q[1] = centre[1];
                q[2] = centre[2];
            }
            const int orth_w = is_key ? w[0] : w[2], diag_w = is_key ? w[1] : w[3];
            const bool orth = orth_w && (c[-1] == other || c[1] == other || c[-step] == other ||
                                         c[step] == other);
            const bool diag = diag_w && (c[-step - 1] == other || c[-step + 1] == other ||
                                         c[step - 1] == other || c[step + 1] == other);
            for (int pass = 0; pass < 2; ++pass) {
                if (pass == 0 ? !orth : !diag)
                    continue;
                const int wt = pass == 0 ? orth_w : diag_w;
                for (const auto& d : pass == 0 ? ORTH : DIAG) {
                    if (c[d[1] * step + d[0]] != other)
                        continue;
                    const int32_t nj = j + d[0], ni = i + d[1];
                    if (is_key) {
                        blend_pixel(q, centre, src.row(ni) + 3 * size_t(nj), wt);
                    } else {
                        const int32_t nx = x + nj, ny = y + ni;
                        if (nx < 0 || nx >= dw || ny < 0 || ny >= dh)
                            continue;
                        blend_pixel(q, centre, dst.row(ny) + 3 * size_t(nx), wt);
                    }
                }
            }
            ++j;
        }
    }
    dst = std::move(out);
    return {};
}
