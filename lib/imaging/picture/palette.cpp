/*
 * Counts distinct colours, builds palettes and rewrites pictures to use them, reading its sources
 * as 24-bit rows. For a minimal palette, min_palette_table counts and orders the colours, and
 * rows_index_colours then writes each pixel's index by exact lookup. palette_build instead thins
 * the sorted colours to a given number and orders them by brightness. Packed colours come in two
 * byte orders, colour_key with blue on top and palette_build with red on top, so the two must not
 * be mixed.
 */
#include "imaging/picture/palette.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/palette_rows.h"

namespace {

// A set of 24-bit colours without a per-pixel search: a hash set for small pictures, one bit
// per colour (2 MiB) for large ones.
class ColourSet {
public:
    // Picks the form by pixel count, which also bounds the number of colours. Up to SMALL pixels
    // words_ stays empty, and add and sorted tell the forms apart by that. The large form has 1 <<
    // 18 words of 64 bits, one bit for each of the 1 << 24 colours. False means memory ran out.
    bool init(uint64_t pixels)
    {
        try {
            if (pixels <= SMALL)
                small_.reserve(std::size_t(pixels));
            else
                words_.assign(std::size_t(1) << 18, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Adds v; true when it was new.
    bool add(uint32_t v)
    {
        if (words_.empty())
            return small_.insert(v).second;
        // v must be below 1 << 24 to stay inside words_. A v of 130 lands in word 2, bit 2.
        uint64_t& w = words_[v >> 6];
        const uint64_t bit = uint64_t(1) << (v & 63);
        if (w & bit)
            return false;
        w |= bit;
        return true;
    }
    // The members in ascending order.
    std::vector<uint32_t> sorted() const
    {
        std::vector<uint32_t> out;
        if (words_.empty()) {
            out.assign(small_.begin(), small_.end());
            std::sort(out.begin(), out.end());
            return out;
        }
        for (std::size_t i = 0; i < words_.size(); ++i) {
            uint64_t w = words_[i];
            while (w) {
                const int b = __builtin_ctzll(w);
                out.push_back(uint32_t(i * 64 + b));
                // Clears the lowest set bit, so the loop runs once per member: a word of 12 gives
                // bits 2 and 3, then ends.
                w &= w - 1;
            }
        }
        return out;
    }

private:
    static constexpr uint64_t SMALL = 65536;
    std::unordered_set<uint32_t> small_;
    std::vector<uint64_t> words_;
};

uint32_t colour_key(const uint8_t* bgr)
{
    return uint32_t(bgr[2]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]) << 16;
}

uint8_t expand5(uint8_t v)
{
    // Keeps the top five bits and repeats the top three of them below: 0x87 becomes 0x84. A second
    // pass changes nothing, which dib_palette_format relies on.
    return uint8_t((v & 0xF8) | v >> 5);
}
uint8_t expand6(uint8_t v)
{
    // The same with six bits kept and the top two repeated: 0x87 becomes 0x86.
    return uint8_t((v & 0xFC) | v >> 6);
}

bool black_or_white(const uint8_t* e)
{
    return (e[0] == 0 && e[1] == 0 && e[2] == 0) || (e[0] == 255 && e[1] == 255 && e[2] == 255);
}

}  // namespace

int nearest_palette_index(const uint8_t* table, int r, int g, int b, int n)
{
    int best = 0;
    int best_distance = 200000;  // above 3 * 255 * 255
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = table + 4 * i;
        const int db = e[0] - b, dg = e[1] - g, dr = e[2] - r;
        const int d = dr * dr + dg * dg + db * db;
        // Strictly less, so the first of several equally near entries wins.
        if (d < best_distance) {
            best_distance = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

// Sorts keys[lo..hi], both ends included, in ascending order and moves the entries of parallel,
// when given, along with them. An empty range (hi below lo) does nothing. Equal keys may change
// their order.
void sort_keys(int32_t* keys, int lo, int hi, uint32_t* parallel)
{
    // The smaller part is sorted by recursion and the larger one by the loop, so the depth
    // stays logarithmic; the two parts are disjoint, so the result is the same.
    while (lo < hi) {
        const int32_t pivot = keys[lo + (hi - lo) / 2];
        int i = lo, j = hi;
        // When the scans have crossed, lo..j holds keys no greater than the pivot, i..hi keys no
        // smaller, and whatever lies between equals it.
        while (i <= j) {
            while (keys[i] < pivot)
                ++i;
            while (pivot < keys[j])
                --j;
            // Keys equal to the pivot are swapped too, so both indices move on and the loop ends
            // even when all the keys are the same.
            if (i <= j) {
                std::swap(keys[i], keys[j]);
                if (parallel)
                    std::swap(parallel[i], parallel[j]);
                ++i;
                --j;
            }
        }
        if (j - lo < hi - i) {
            if (lo < j)
                sort_keys(keys, lo, j, parallel);
            lo = i;
        } else {
            if (i < hi)
                sort_keys(keys, i, hi, parallel);
            hi = j;
        }
    }
}

// Stores the first 256 colours in the order met, so table, when given, needs room for 1024 bytes.
// With stop set, 257 stands for any larger number. 0 means no pixels or no memory.
uint32_t rows_count_colours(const BgrRows& rows, uint8_t* table, int stop)
{
    ColourSet seen;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(3 * std::size_t(rows.width()));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (!seen.init(uint64_t(rows.width()) * uint64_t(rows.height())))
        return 0;
    uint32_t count = 0;
    for (int r = 0; r < rows.height(); ++r) {
        const uint8_t* row = rows.row(r, scratch.data());
        for (int32_t x = 0; x < rows.width(); ++x) {
            const uint8_t* p = row + 3 * std::size_t(x);
            if (!seen.add(colour_key(p)))
                continue;
            if (count < 256 && table) {
                uint8_t* e = table + 4 * count;
                e[0] = p[0];
                e[1] = p[1];
                e[2] = p[2];
                e[3] = 0;
            }
            ++count;
            if (count > 256 && stop)
                return 257;
        }
    }
    return count;
}

uint32_t dib_count_colours(const DibImage& dib, uint8_t* table, int stop)
{
    if (dib.empty())
        return 0;
    // A 1-bit picture answers with its table size; its pixels are not read and table is not
    // filled.
    if (dib.bpp() == 1)
        return dib.colours;
    return rows_count_colours(DibRows(dib, false), table, stop);
}

// Returns the number of colours, with table left empty when that is 0 (nothing counted) or 257
// (too many for a palette).
uint32_t min_palette_table(const BgrRows& rows, const DibImage* own, std::vector<BgrTriple>& table)
{
    uint8_t counted[256 * 4] = {};
    const uint32_t a = rows_count_colours(rows, counted, 1);
    table.clear();
    if (a == 0 || a > 256)
        return a;
    // The counted colours in the order met, or the old table's order for palette pictures
    // (used entries only, duplicates dropped).
    if (!own || own->bpp() > 8) {
        for (uint32_t i = 0; i < a; ++i)
            table.push_back(BgrTriple{counted[4 * i], counted[4 * i + 1], counted[4 * i + 2]});
        return a;
    }
    std::vector<uint32_t> used;
    for (uint32_t i = 0; i < a; ++i)
        used.push_back(colour_key(counted + 4 * i));
    std::sort(used.begin(), used.end());
    const uint32_t n = dib_table_entries(*own);
    for (uint32_t i = 0; i < n; ++i) {
        const BgrTriple c = dib_palette_entry(*own, i);
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        // A table of red, blue, red, green whose pixels use red and green comes out as red, green:
        // the unused blue is dropped here and the second red below.
        if (!std::binary_search(used.begin(), used.end(), colour_key(bgr)))
            continue;
        if (std::find(table.begin(), table.end(), c) != table.end())
            continue;
        table.push_back(c);
    }
    return a;
}

// Expects every colour of rows to be in form's table; one that is missing would get index 0.
void rows_index_colours(const BgrRows& rows, const DibImage& form, RowsOut& out)
{
    std::unordered_map<uint32_t, uint32_t> index_of;
    const uint32_t n = dib_table_entries(form);
    for (uint32_t i = 0; i < n; ++i) {
        const BgrTriple c = dib_palette_entry(form, i);
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        // emplace keeps the first index when the table holds a colour twice.
        index_of.emplace(colour_key(bgr), i);
    }
    const int bpp = form.bpp();
    std::vector<uint8_t> scratch(3 * std::size_t(rows.width()));
    for (int r = 0; r < rows.height(); ++r) {
        const uint8_t* row = rows.row(r, scratch.data());
        uint8_t* o = out.row(r);
        // No packed colour reaches 0xFFFFFFFF, so the first pixel is always looked up. After that
        // a run of one colour costs a single lookup.
        uint32_t last_key = 0xFFFFFFFF, last_index = 0;
        for (int32_t x = 0; x < rows.width(); ++x) {
            const uint32_t key = colour_key(row + 3 * std::size_t(x));
            if (key != last_key) {
                last_key = key;
                last_index = index_of[key];
            }
            dib_row_put_index(o, bpp, x, last_index);
        }
        out.done(r);
    }
}

uint32_t dib_min_palette(DibImage& dib)
{
    if (dib.empty())
        return 0;
    if (dib.bpp() == 1)
        return dib.colours;
    const DibRows rows(dib, false);
    std::vector<BgrTriple> table;
    const uint32_t a = min_palette_table(rows, &dib, table);
    // The picture stays as it is when counting failed, when the colours exceed 256, or when their
    // number already equals dib.colours.
    if (a == 0 || a > 256 || a == dib.colours)
        return a;
    if (table.size() != a)
        return a;  // cannot happen: every counted colour is in the table
    const int depth = a <= 2 ? 1 : (a <= 16 ? 4 : 8);
    DibImage fresh;
    // Without memory for the new picture the old one is kept, and its present table size is the
    // answer.
    if (!dib_alloc(fresh, dib.width(), dib.height(), depth, a))
        return dib.colours;
    fresh.set_x_ppm(dib.x_ppm());
    fresh.set_y_ppm(dib.y_ppm());
    for (uint32_t i = 0; i < a; ++i)
        dib_set_palette_entry(fresh, i, table[i]);
    DibRowsOut out(fresh);
    rows_index_colours(rows, fresh, out);
    // rows reads from dib, so the old picture may be replaced only after the last row is written.
    dib = std::move(fresh);
    return a;
}

int dib_palette_format(const DibImage& dib)
{
    if (dib.empty() || (dib.bpp() != 4 && dib.bpp() != 8))
        return 0;
    const uint32_t n = dib_table_entries(dib);
    for (uint32_t i = 0; i < n; ++i) {
        const BgrTriple c = dib_palette_entry(dib, i);
        // An entry passes when expanding leaves it unchanged: red 0x84 does, red 0x87 would become
        // 0x84 and makes the answer 24.
        if (c.r != expand5(c.r) || c.g != expand6(c.g) || c.b != expand5(c.b))
            return 24;
    }
    return 16;
}

int dib_build_palette(const DibImage& dib, DibImage& target, int n, int mode,
                      PaletteBuilder builder)
{
    if (dib.empty() || dib.bpp() != 24)
        return 0;
    // palette_build reports failure as -1, which callers here see as 0.
    return std::max(palette_build(DibRows(dib, false), target, n, mode, builder), 0);
}

// Fills the first n entries of target's table from the colours of rows and returns how many came
// from the picture, or -1 on failure. The table is cleared before the rows are read, so a later
// failure leaves it black.
int palette_build(const BgrRows& rows, DibImage& target, int n, int mode, PaletteBuilder builder)
{
    if (target.empty())
        return -1;
    if (builder == PaletteBuilder::Plain) {
        // Plain ignores the caller's n and mode: it fills the whole table from unrounded colours.
        n = int(dib_table_entries(target));
        mode = 24;
    }
    if (n < 1 || uint32_t(n) > dib_table_entries(target))
        return -1;
    ColourSet seen;
    std::vector<uint8_t> scratch;
    try {
        scratch.resize(3 * std::size_t(rows.width()));
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (!seen.init(uint64_t(rows.width()) * uint64_t(rows.height())))
        return -1;
    uint8_t* table = target.palette();
    std::memset(table, 0, 4 * std::size_t(n));
    for (int r = 0; r < rows.height(); ++r) {
        const uint8_t* p = rows.row(r, scratch.data());
        for (int32_t x = 0; x < rows.width(); ++x, p += 3) {
            uint8_t b = p[0], g = p[1], rr = p[2];
            if (mode == 16) {
                b = expand5(b);
                g = expand6(g);
                rr = expand5(rr);
            }
            // Blue sits in the low byte, so put_le32 below writes an entry in the table's order of
            // blue, green, red, zero.
            seen.add(uint32_t(b) | uint32_t(g) << 8 | uint32_t(rr) << 16);
        }
    }
    std::vector<uint32_t> s;
    try {
        s = seen.sorted();
    } catch (const std::bad_alloc&) {
        return -1;
    }
    const int d = int(s.size());
    int step = 1, taken = d;
    if (d > n) {
        // d is above n here, so step is at least 1. With 10 colours and 4 entries step is 2, and
        // the loop below takes colours 0, 2, 4 and, as its last, 9.
        step = (d - 1) / n;
        taken = n;
    }
    uint32_t entries[256];
    int32_t brightness[256];
    for (int l = 0; l < taken; ++l) {
        entries[l] = l == taken - 1 ? s[std::size_t(d) - 1] : s[std::size_t(step) * std::size_t(l)];
        const uint32_t v = entries[l];
        brightness[l] = int32_t(((v & 255) + ((v >> 8) & 255) + ((v >> 16) & 255)) / 3);
    }
    // The colours travel with their brightness, giving a table from dark to light.
    sort_keys(brightness, 0, taken - 1, entries);
    for (int l = 0; l < taken; ++l)
        put_le32(table + 4 * l, entries[l]);
    if (builder == PaletteBuilder::Standard && taken < n) {
        // A picture of nothing but black or white gets the default palette in full, and the
        // function then returns 0.
        if ((taken == 1 && black_or_white(table)) ||
            (taken == 2 && black_or_white(table) && black_or_white(table + 4))) {
            taken = 0;
        }
        const auto& def = default_palette();
        for (int l = taken; l < n; ++l) {
            uint8_t* e = table + 4 * l;
            // Entry l takes default colour l, so the defaults continue at the same position. They
            // are stored red first, the table blue first.
            e[0] = def[l][2];
            e[1] = def[l][1];
            e[2] = def[l][0];
            e[3] = 0;
        }
    }
    return taken;
}

int dib_same_palette(const DibImage& a, const DibImage& b)
{
    if (a.empty() || b.empty() || a.bpp() != b.bpp())
        return 0;
    // At other depths, 1 bit included, equal depth is enough and the tables are not compared.
    if (a.bpp() != 4 && a.bpp() != 8)
        return 1;
    if (a.colours != b.colours)
        return 0;
    // Compared position by position: the same colours in another order do not match.
    for (uint32_t i = 0; i < a.colours; ++i) {
        if (!(dib_palette_entry(a, i) == dib_palette_entry(b, i)))
            return 0;
    }
    return 1;
}

int imglist_same_palette(const ImageList& a, const ImageList& b)
{
    const bool keys_agree =
        (!a.transparent && !b.transparent) || (a.transparent == b.transparent && a.key == b.key);
    if (!keys_agree)
        return 0;
    // The first picture stands for its whole list; later ones are not looked at.
    return dib_same_palette(a.images[a.first], b.images[b.first]);
}
