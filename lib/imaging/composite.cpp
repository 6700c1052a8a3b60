/*
 * Pastes one picture onto another at an offset, with a key colour that splits the source pixels
 * into two kinds. Both pictures are first turned into 24-bit ones in place, so the source changes
 * depth too, and the source is cut to the part that lands inside the destination. The plain pastes
 * copy just one of the two kinds. The smooth paste writes into a copy while reading the untouched
 * destination, and mixes colours where the two kinds meet.
 */
#include "imaging/composite.h"

#include <algorithm>

#include "imaging/depth.h"

namespace {

struct KeyBytes {
    uint8_t b, g, r;
    bool matches(const uint8_t* p) const { return p[0] == b && p[1] == g && p[2] == r; }
};

KeyBytes key_bytes(ColorRef key) {
    const BgrTriple k = bgr_of(key);
    return KeyBytes{k.b, k.g, k.r};
}

// The source rows and columns that land inside the destination: i in [i0, i1), j in [j0, j1).
struct Overlap {
    int32_t i0, i1, j0, j1;
    bool empty() const { return i0 >= i1 || j0 >= j1; }
};

// 64-bit sums keep extreme offsets from overflowing. On a destination 100 wide, a source 40 wide
// gives columns [10, 40) at x = -10 and [0, 20) at x = 80. At x = 200 the end would be -100 and is
// raised to the start, which makes the range empty.
Overlap overlap(const DibImage& dst, const DibImage& src, int32_t x, int32_t y) {
    const int64_t i0 = std::max<int64_t>(0, -int64_t(y)), j0 = std::max<int64_t>(0, -int64_t(x));
    const int64_t i1 = std::min<int64_t>(src.height(), int64_t(dst.height()) - y);
    const int64_t j1 = std::min<int64_t>(src.width(), int64_t(dst.width()) - x);
    return Overlap{int32_t(i0), int32_t(std::max(i0, i1)), int32_t(j0), int32_t(std::max(j0, j1))};
}

int paste_where(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y, bool want_key) {
    if (dst.empty() || src.empty() || !dib_to_24(dst) || !dib_to_24(src)) return 0;
    const KeyBytes k = key_bytes(key);
    const Overlap o = overlap(dst, src, x, y);
    if (o.empty()) return 1;
    for (int32_t i = o.i0; i < o.i1; ++i) {
        const uint8_t* in = src.row(i);
        uint8_t* out = dst.row(y + i);
        for (int32_t j = o.j0; j < o.j1; ++j) {
            const uint8_t* p = in + 3 * size_t(j);
            if (k.matches(p) == want_key) {
                // x may be negative: size_t(x) then wraps, and adding j wraps it back, as
                // overlap() keeps x + j at 0 or more.
                uint8_t* q = out + 3 * (size_t(x) + size_t(j));
                q[0] = p[0];
                q[1] = p[1];
                q[2] = p[2];
            }
        }
    }
    return 1;
}

}  // namespace

int dib_paste_keyed(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y) {
    return paste_where(dst, src, key, x, y, false);
}

int dib_paste_key_pixels(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y) {
    return paste_where(dst, src, key, x, y, true);
}

// Moves out by w percent of the step from centre to neighbour. With out and centre at 100, a
// neighbour at 200 and w = 10, out becomes 110, and a second such neighbour makes it 120: the step
// is measured from centre, not from the running value.
void blend_pixel(uint8_t* out, const uint8_t* centre, const uint8_t* neighbour, int w) {
    for (int k = 0; k < 3; ++k) {
        const int v = out[k] + w * (int(neighbour[k]) - int(centre[k])) / 100;
        out[k] = uint8_t(std::clamp(v, 0, 255));
    }
}

// w[0] and w[1] are the percentages for key pixels, from side and from diagonal neighbours; w[2]
// and w[3] are those for the other pixels. A null dst_arg pastes src onto itself.
int dib_paste_smooth(DibImage* dst_arg, DibImage& src, ColorRef key, int32_t x, int32_t y, const PasteWeights& w) {
    DibImage& dst = dst_arg ? *dst_arg : src;
    if (w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0) return dib_paste_keyed(dst, src, key, x, y);
    if (src.empty() || dst.empty() || !dib_to_24(src) || !dib_to_24(dst)) return 0;
    DibImage out;
    if (!dib_duplicate(dst, out)) return 0;
    const KeyBytes k = key_bytes(key);
    const int32_t sw = src.width(), sh = src.height(), dw = dst.width(), dh = dst.height();
    const Overlap o = overlap(dst, src, x, y);
    static constexpr int ORTH[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int DIAG[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    auto src_at = [&](int32_t j, int32_t i) { return src.row(i) + 3 * size_t(j); };
    auto dst_at = [&](int32_t px, int32_t py) { return dst.row(py) + 3 * size_t(px); };
    for (int32_t i = o.i0; i < o.i1; ++i) {
        uint8_t* orow = out.row(y + i);
        for (int32_t j = o.j0; j < o.j1; ++j) {
            const uint8_t* s = src_at(j, i);
            const int32_t px = x + j, py = y + i;
            uint8_t* q = orow + 3 * size_t(px);
            const bool is_key = k.matches(s);
            const uint8_t* centre = is_key ? dst_at(px, py) : s;
            q[0] = centre[0];
            q[1] = centre[1];
            q[2] = centre[2];
            const int orth_w = is_key ? w[0] : w[2], diag_w = is_key ? w[1] : w[3];
            for (int pass = 0; pass < 2; ++pass) {
                const int wt = pass == 0 ? orth_w : diag_w;
                if (wt == 0) continue;
                const auto& offs = pass == 0 ? ORTH : DIAG;
                for (const auto& d : offs) {
                    const int32_t nj = j + d[0], ni = i + d[1];
                    if (nj < 0 || nj >= sw || ni < 0 || ni >= sh) continue;
                    const uint8_t* n = src_at(nj, ni);
                    // Just neighbours of the other kind count, so pixels well inside a key or
                    // non-key area keep their colour.
                    if (k.matches(n) != !is_key) continue;
                    if (is_key) {
                        blend_pixel(q, centre, n, wt);
                    } else {
                        // The neighbour is a key pixel, so the blend goes towards the destination
                        // colour at that spot, not towards the key colour. The spot can lie
                        // outside the destination even when this pixel does not.
                        const int32_t nx = x + nj, ny = y + ni;
                        if (nx < 0 || nx >= dw || ny < 0 || ny >= dh) continue;
                        blend_pixel(q, centre, dst_at(nx, ny), wt);
                    }
                }
            }
        }
    }
    dst = std::move(out);
    return 1;
}
