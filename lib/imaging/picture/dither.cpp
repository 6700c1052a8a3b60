#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/palette_rows.h"

namespace {

// The nearest table entry by squared distance, the first of equal ones, found faster than by a
// search of the whole table: the colour cube is cut into cells, and each cell (on first use)
// keeps, in table order, only the entries that can be nearest somewhere inside it. An entry is left
// out when even its nearest point of the cell is farther than some other entry's farthest point, so
// it can neither win nor tie there.
class PaletteIndexer {
public:
    PaletteIndexer(const uint8_t* table, int n) : table_(table), n_(n) {}

    int find(int r, int g, int b)
    {
        const int cell = (r >> SHIFT) << (2 * BITS) | (g >> SHIFT) << BITS | (b >> SHIFT);
        if (!ready_[cell])
            build(cell);
        const uint16_t* list = candidates_.data() + first_[cell];
        const int count = count_[cell];
        if (count == 1)
            return list[0];
        int best = 0, best_distance = 200000;
        for (int k = 0; k < count; ++k) {
            const uint8_t* e = table_ + 4 * list[k];
            const int db = e[0] - b, dg = e[1] - g, dr = e[2] - r;
            const int d = dr * dr + dg * dg + db * db;
            if (d < best_distance) {
                best_distance = d;
                best = list[k];
                if (d == 0)
                    break;
            }
        }
        return best;
    }

private:
    static constexpr int BITS = 5;  // 32 cells per channel
    static constexpr int SHIFT = 8 - BITS;
    static constexpr int CELLS = 1 << (3 * BITS);
    static constexpr int SPAN = (1 << SHIFT) - 1;

    static int far_part(int c, int lo)
    {
        const int a = c - lo, b = c - (lo + SPAN);
        return std::max(a * a, b * b);
    }
    static int near_part(int c, int lo)
    {
        const int d = c < lo ? lo - c : (c > lo + SPAN ? c - lo - SPAN : 0);
        return d * d;
    }

    void build(int cell)
    {
        const int lr = (cell >> (2 * BITS)) << SHIFT,
                  lg = ((cell >> BITS) & ((1 << BITS) - 1)) << SHIFT,
                  lb = (cell & ((1 << BITS) - 1)) << SHIFT;
        int limit = INT32_MAX;
        for (int i = 0; i < n_; ++i) {
            const uint8_t* e = table_ + 4 * i;
            limit = std::min(limit, far_part(e[2], lr) + far_part(e[1], lg) + far_part(e[0], lb));
        }
        first_[cell] = uint32_t(candidates_.size());
        for (int i = 0; i < n_; ++i) {
            const uint8_t* e = table_ + 4 * i;
            if (near_part(e[2], lr) + near_part(e[1], lg) + near_part(e[0], lb) <= limit) {
                candidates_.push_back(uint16_t(i));
            }
        }
        count_[cell] = uint16_t(candidates_.size() - first_[cell]);
        ready_[cell] = true;
    }

    const uint8_t* table_;
    int n_;
    std::vector<uint16_t> candidates_;
    std::array<uint32_t, CELLS> first_{};
    std::array<uint16_t, CELLS> count_{};
    std::array<bool, CELLS> ready_{};
};

// The key's value in the result's depth: its RGB565 packing, or the first table entry of its
// colour (-1: none, nothing is written).
int64_t key_value(const DibImage& form, const BgrTriple& key)
{
    if (form.bpp() == 16)
        return rgb565_pack(key);
    const uint32_t n = dib_table_entries(form);
    for (uint32_t i = 0; i < n; ++i)
        if (dib_palette_entry(form, i) == key)
            return i;
    return -1;
}

// One row of error diffusion: the pixels of `current` mapped into out, their errors pushed to
// the right in `current` and into the row above in `next`.
void diffuse_row(int t, const uint8_t* table, PaletteIndexer& indexer, int32_t w, uint8_t* current,
                 uint8_t* next, uint8_t* out)
{
    const int divisor = (t == 8 || t == 16) ? 8 : 16;
    for (int32_t j = 0; j < w; ++j) {
        uint8_t* p = current + 3 * std::size_t(j);
        const int b = p[0], g = p[1], r = p[2];
        int cb, cg, cr;
        if (t == 16) {
            const uint16_t v = rgb565_pack(uint8_t(r), uint8_t(g), uint8_t(b));
            out[2 * j] = uint8_t(v);
            out[2 * j + 1] = uint8_t(v >> 8);
            const BgrTriple c = rgb565_expand(v);
            cb = c.b;
            cg = c.g;
            cr = c.r;
        } else {
            const int index = indexer.find(r, g, b);
            if (t == 1) {
                if (index)
                    out[j >> 3] |= uint8_t(0x80 >> (j & 7));
            } else if (t == 4) {
                if (j & 1)
                    out[j >> 1] = uint8_t((out[j >> 1] & 0xF0) | (index & 0x0F));
                else
                    out[j >> 1] = uint8_t((out[j >> 1] & 0x0F) | (index & 0x0F) << 4);
            } else {
                out[j] = uint8_t(index);
            }
            const uint8_t* e = table + 4 * index;
            cb = e[0];
            cg = e[1];
            cr = e[2];
        }
        const int err[3] = {b - cb, g - cg, r - cr};
        uint8_t* right = p + 3;
        uint8_t* below = next + 3 * std::size_t(j);
        uint8_t* diagonal = below + 3;
        for (int c = 0; c < 3; ++c) {
            const int side = 3 * err[c] / divisor;
            right[c] = uint8_t(clamp_byte(right[c] + side));
            below[c] = uint8_t(clamp_byte(below[c] + side));
            diagonal[c] = uint8_t(clamp_byte(diagonal[c] + err[c] / 4));
        }
    }
}

// Row r of the rows into buf.
void load_row(const BgrRows& rows, int r, std::vector<uint8_t>& buf)
{
    const uint8_t* p = rows.row(r, buf.data());
    if (p != buf.data())
        std::memcpy(buf.data(), p, 3 * std::size_t(rows.width()));
}

}  // namespace

ImgStatus rows_reduce(const BgrRows& rows, const DibImage& form, RowsOut& out, const BgrTriple* key)
{
    if (form.empty())
        return ImgError::NO_PICTURE;
    const int t = form.bpp();
    if (t != 1 && t != 4 && t != 8 && t != 16)
        return ImgError::WRONG_PICTURE;
    const int n = t == 16 ? 0 : int(dib_table_entries(form));
    if (t != 16 && n < 1)
        return ImgError::WRONG_PICTURE;
    const int32_t w = rows.width(), h = rows.height();
    try {
        // Two rows with spare room: the shares pushed past the right edge land there and are
        // lost.
        const std::size_t buffer_bytes = 3 * std::size_t(w) + 4;
        std::vector<uint8_t> current(buffer_bytes), next(buffer_bytes), pristine;
        if (key)
            pristine.resize(buffer_bytes);
        PaletteIndexer indexer(form.palette(), n);
        const int64_t key_at = key ? key_value(form, *key) : -1;
        if (h > 0)
            load_row(rows, 0, next);
        for (int i = 0; i < h; ++i) {
            current.swap(next);
            if (i + 1 < h)
                load_row(rows, i + 1, next);
            uint8_t* o = out.row(i);
            diffuse_row(t, form.palette(), indexer, w, current.data(), next.data(), o);
            if (key_at >= 0) {
                // The key where the source held it, whatever the diffusion made of it there.
                const uint8_t* p = rows.row(i, pristine.data());
                for (int32_t x = 0; x < w; ++x, p += 3)
                    if (p[0] == key->b && p[1] == key->g && p[2] == key->r)
                        dib_row_put_index(o, t, x, uint32_t(key_at));
            }
            out.done(i);
        }
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    return {};
}

ImgStatus dib_reduce(const DibImage& source, DibImage& target)
{
    if (source.empty() || target.empty())
        return ImgError::NO_PICTURE;
    if (source.bpp() != 24)
        return ImgError::WRONG_PICTURE;
    if (source.width() != target.width() || source.height() != target.height())
        return ImgError::WRONG_PICTURE;
    DibRowsOut out(target);
    return rows_reduce(DibRows(source, false), target, out, nullptr);
}
