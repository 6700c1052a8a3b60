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

namespace {

// The kind of every pixel of source row r (1 key, 0 not) at m[0 .. sw - 1], with m[-1] and
// m[sw] and the rows beyond the source marked 2, so that neighbours outside it match neither
// kind.
void kind_row(const DibImage& src, const KeyBytes& k, int32_t r, uint8_t* m)
{
    const int32_t sw = src.width();
    if (r < 0 || r >= src.height()) {
        std::memset(m - 1, 2, size_t(sw) + 2);
        return;
    }
    m[-1] = m[sw] = 2;
    const uint8_t* p = src.row(r);
    for (int32_t j = 0; j < sw; ++j, p += 3)
        m[j] = k.matches(p) ? 1 : 0;
}

}  // namespace

ImgStatus dib_paste_smooth(DibImage* dst_arg, DibImage& src_arg, ColorRef key, int32_t x, int32_t y,
                           const PasteWeights& w)
{
    DibImage& dst = dst_arg ? *dst_arg : src_arg;
    if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0)
        return dib_paste_keyed(dst, src_arg, key, x, y);
    if (ImgStatus s = both_24(src_arg, dst); !s)
        return s;
    const Overlap o = overlap(dst, src_arg, x, y);
    if (o.empty())
        return {};
    // The paste writes into dst row by row, top to bottom. What it reads of dst as it was
    // lies in the row it writes and the rows next to it: the row above is kept as it was
    // before its turn, the row below is not written yet. Pasting a picture onto itself reads
    // the source from a copy.
    DibImage own;
    if (&dst == &src_arg) {
        if (ImgStatus s = dib_duplicate(src_arg, own); !s)
            return s;
    }
    const DibImage& src = &dst == &src_arg ? own : src_arg;
    const KeyBytes k = key_bytes(key);
    const int32_t sw = src.width(), dw = dst.width(), dh = dst.height();
    const size_t kw = size_t(sw) + 2, row_bytes = 3 * size_t(dw);
    // Three rows of kinds (source rows i - 1, i, i + 1 by i mod 3), the edge flags of a row,
    // and the destination rows y + i - 1 and y + i as they were.
    std::vector<uint8_t> work;
    try {
        work.resize(3 * kw + size_t(sw) + 2 * row_bytes);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    uint8_t* kinds = work.data();
    uint8_t* edge = kinds + 3 * kw;
    uint8_t* kept[2] = {edge + sw, edge + sw + row_bytes};
    auto kind_at = [&](int32_t r) { return kinds + size_t((r + 3) % 3) * kw + 1; };
    kind_row(src, k, o.i0 - 1, kind_at(o.i0 - 1));
    kind_row(src, k, o.i0, kind_at(o.i0));
    static constexpr int ORTH[4][2] = {
        {-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // left, right, above, below
    static constexpr int DIAG[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    // dst row y + o.i0 - 1 is never written: it is read where it lies.
    const uint8_t* above = y + o.i0 - 1 >= 0 ? dst.row(y + o.i0 - 1) : nullptr;
    for (int32_t i = o.i0; i < o.i1; ++i) {
        kind_row(src, k, i + 1, kind_at(i + 1));
        const uint8_t* srow = src.row(i);
        uint8_t* orow = dst.row(y + i);
        const uint8_t* m = kind_at(i);
        const uint8_t *up = kind_at(i - 1), *dn = kind_at(i + 1);
        // Pixels whose eight neighbours are all of their own kind need no blending.
        bool any_edge = false;
        for (int32_t j = o.j0; j < o.j1; ++j) {
            const uint8_t v = m[j];
            edge[j] = uint8_t((up[j - 1] != v) | (up[j] != v) | (up[j + 1] != v) | (m[j - 1] != v) |
                              (m[j + 1] != v) | (dn[j - 1] != v) | (dn[j] != v) | (dn[j + 1] != v));
            any_edge |= edge[j] != 0;
        }
        // Only an edge pixel reads dst: its own row, and the row above, which the next row
        // reads only when this one has edge pixels (a key pixel next to a non-key one below
        // is an edge pixel itself).
        uint8_t* was = kept[i & 1];
        if (any_edge)
            std::memcpy(was, orow, row_bytes);
        const uint8_t* below = y + i + 1 < dh ? dst.row(y + i + 1) : nullptr;
        const uint8_t* dst_rows[3] = {above, was, below};
        for (int32_t j = o.j0; j < o.j1;) {
            if (!edge[j]) {  // a span of such pixels: copied, or left showing dst
                int32_t e = j + 1;
                while (e < o.j1 && !edge[e] && m[e] == m[j])
                    ++e;
                if (m[j] == 0)
                    std::memcpy(orow + 3 * (size_t(x) + size_t(j)), srow + 3 * size_t(j),
                                3 * size_t(e - j));
                j = e;
                continue;
            }
            const uint8_t self = m[j], other = self ^ 1;
            const bool is_key = self == 1;
            const size_t px = size_t(x) + size_t(j);
            uint8_t* q = orow + 3 * px;
            const uint8_t* centre = is_key ? was + 3 * px : srow + 3 * size_t(j);
            if (!is_key) {
                q[0] = centre[0];
                q[1] = centre[1];
                q[2] = centre[2];
            }
            const int orth_w = is_key ? w[0] : w[2], diag_w = is_key ? w[1] : w[3];
            const uint8_t* rows_of[3] = {up + j, m + j, dn + j};
            auto kind_of = [&](const int* d) { return rows_of[d[1] + 1][d[0]]; };
            for (int pass = 0; pass < 2; ++pass) {
                const int wt = pass == 0 ? orth_w : diag_w;
                if (!wt)
                    continue;
                for (const auto& d : pass == 0 ? ORTH : DIAG) {
                    if (kind_of(d) != other)
                        continue;
                    const int32_t nj = j + d[0], ni = i + d[1];
                    if (is_key) {
                        blend_pixel(q, centre, src.row(ni) + 3 * size_t(nj), wt);
                    } else {
                        const int32_t nx = x + nj, ny = y + ni;
                        if (nx < 0 || nx >= dw || ny < 0 || ny >= dh)
                            continue;
                        blend_pixel(q, centre, dst_rows[d[1] + 1] + 3 * size_t(nx), wt);
                    }
                }
            }
            ++j;
        }
        above = any_edge ? was : nullptr;
    }
    return {};
}
