/*
 * Exercises the palette operations on device-independent bitmaps: nearest-entry search, reduction
 * with error diffusion, colour counting, smallest-depth conversion, palette building, colour
 * replacement, free key colours and palette comparison. Small pictures are built in memory by
 * helpers, run through an operation, and compared with values worked out by hand or with a slower,
 * plainer calculation of the same result. Storage rows run bottom first while the pixel accessors
 * count y from the top, so tests that mix the two have to flip the row. Random input comes from
 * fixed seeds, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"
#include "imaging/picture/palette_rows.h"

namespace {

// EXPECT records a failed creation without stopping the test, so the picture is returned even
// then. The size and depth asked for are the caller's to keep valid.
DibImage make(int w, int h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    return d;
}

// A 24-bit picture whose pixel at storage position i (bottom row first) has colour fn(i).
template <typename Fn> DibImage picture24(int w, int h, Fn fn)
{
    DibImage d = make(w, h, 24);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            // The index runs along the storage rows: in a picture 10 wide, i = 10 is the leftmost
            // pixel of the second row from the bottom, whatever padding ends a row.
            const BgrTriple c = fn(r * w + x);
            uint8_t* p = d.storage_row(r) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return d;
}

BgrTriple grey(int v)
{
    return BgrTriple{uint8_t(v), uint8_t(v), uint8_t(v)};
}

// The entry a reduction gives a single pixel (no error diffused into it yet): the nearest of
// the target's table.
uint32_t reduced_index(const std::vector<BgrTriple>& table, BgrTriple colour)
{
    const DibImage source = picture24(1, 1, [&](int) { return colour; });
    DibImage target;
    // The table is allocated with exactly as many entries as the test supplies, so no further
    // entry can take part in the search and win it.
    EXPECT_TRUE(dib_alloc(target, 1, 1, 8, uint32_t(table.size())));
    for (size_t i = 0; i < table.size(); ++i)
        dib_set_palette_entry(target, uint32_t(i), table[i]);
    EXPECT_TRUE(dib_reduce(source, target));
    return dib_get_index(target, 0, 0);
}

TEST(DibReduce, FirstOfEqualEntriesAndExactMatch)
{
    const std::vector<BgrTriple> table = {grey(10), grey(50), grey(50), grey(200)};
    // Grey 60 is 10 away from 50 in every channel, a squared distance of 300 for both entries, and
    // the lower index has to win.
    EXPECT_EQ(reduced_index(table, grey(60)), 1u);  // entries 1 and 2 tie
    EXPECT_EQ(reduced_index(table, grey(200)), 3u);
    EXPECT_EQ(reduced_index(table, grey(0)), 0u);
    EXPECT_EQ(reduced_index({grey(10), grey(50), grey(50)}, grey(255)), 1u);  // the table's end
    const std::vector<BgrTriple> channels = {{0, 0, 255}, {255, 0, 0}};       // red, blue
    // Blue 10, red 250 lies at 100 + 25 = 125 from the red entry and at 122525 from the blue one.
    // Mixing up the channel order would turn both of these results round.
    EXPECT_EQ(reduced_index(channels, BgrTriple{10, 0, 250}), 0u);
    EXPECT_EQ(reduced_index(channels, BgrTriple{250, 0, 10}), 1u);
}

TEST(NearestPaletteIndex, FirstOfEqualEntriesAndExactMatch)
{
    // Entries are blue, green, red, 0; the arguments red, green, blue.
    const uint8_t table[] = {10, 10, 10, 0, 50, 50, 50, 0, 50, 50, 50, 0, 200, 200, 200, 0};
    EXPECT_EQ(nearest_palette_index(table, 60, 60, 60, 4), 1);  // entries 1 and 2 tie
    EXPECT_EQ(nearest_palette_index(table, 200, 200, 200, 4), 3);
    EXPECT_EQ(nearest_palette_index(table, 0, 0, 0, 4), 0);
    // Entry 3 (200) would be nearer to 255, but with n = 3 it is outside the search, so the first
    // of the two 50s is the answer.
    EXPECT_EQ(nearest_palette_index(table, 255, 255, 255, 3), 1);  // n limits the search
    EXPECT_EQ(nearest_palette_index(table, 255, 255, 255, 1), 0);
    const uint8_t channels[] = {0, 0, 255, 0, 255, 0, 0, 0};  // red, blue
    EXPECT_EQ(nearest_palette_index(channels, 250, 0, 10, 2), 0);
    EXPECT_EQ(nearest_palette_index(channels, 10, 0, 250, 2), 1);
}

TEST(NearestPaletteIndex, TheReductionPicksTheSameEntry)
{
    // The reduction finds its entries by a faster search that must give exactly this one's
    // answer, ties and repeated entries included: a single pixel (no error diffused into it)
    // takes the entry nearest_palette_index names, for tables of every size.
    std::mt19937 rng(11);
    for (int n : {1, 2, 5, 16, 200, 256}) {
        std::vector<BgrTriple> table(static_cast<size_t>(n));
        // Channels are drawn from eight levels, 0 to 224 in steps of 32. That coarse grid makes
        // repeated entries likely in the big tables and lets a colour fall midway between two
        // levels, which is where a faster search could choose a different index.
        for (BgrTriple& e : table)
            e = BgrTriple{uint8_t(rng() % 8 * 32), uint8_t(rng() % 8 * 32),
                          uint8_t(rng() % 8 * 32)};
        std::vector<uint8_t> raw;
        // Same entries in the raw four-byte layout, blue first and a zero last, so both searches
        // see one table in one order.
        for (const BgrTriple& e : table)
            raw.insert(raw.end(), {e.b, e.g, e.r, 0});
        for (int k = 0; k < 60; ++k) {
            const BgrTriple c{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
            EXPECT_EQ(reduced_index(table, c),
                      uint32_t(nearest_palette_index(raw.data(), c.r, c.g, c.b, n)))
                << "n=" << n << " colour " << int(c.r) << "," << int(c.g) << "," << int(c.b);
        }
    }
}

TEST(SortKeys, SortsWithParallelArrayAndLeavesEmptyRangeAlone)
{
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 10, 257, 1000}) {
        std::vector<int32_t> keys(n);
        std::vector<uint32_t> par(n);
        for (int i = 0; i < n; ++i) {
            // Keys range from -25 to 24, so negative values are sorted too, and from 51 elements
            // on duplicates are certain.
            keys[i] = int32_t(rng() % 50) - 25;
            // The companion value is computed from its key, so the pairing can be checked after
            // sorting without knowing where an element came from. Equal keys carry equal
            // companions, hence the check does not ask for a stable sort.
            par[i] = uint32_t(keys[i] * 1000 + 7);
        }
        std::vector<int32_t> expected = keys;
        std::sort(expected.begin(), expected.end());
        // Both bounds are inclusive: three keys are the range 0 to 2, and no keys give 0 to -1,
        // which must be accepted as empty.
        sort_keys(keys.data(), 0, n - 1, par.data());
        EXPECT_EQ(keys, expected) << n;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(par[i], uint32_t(keys[i] * 1000 + 7)) << n;
    }
    int32_t k[] = {3, 1, 2};
    // A last index below the first means an empty range, so the array stays as it is. The null
    // companion array shows that sorting keys alone is allowed.
    sort_keys(k, 2, 1, nullptr);
    EXPECT_EQ(k[0], 3);
    // Sorted and reverse-sorted input of some length (no deep recursion).
    std::vector<int32_t> big(100000);
    for (int i = 0; i < 100000; ++i)
        big[i] = 100000 - i;
    sort_keys(big.data(), 0, 99999, nullptr);
    EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

TEST(CountColours, StopsAt257AndFillsTableInStorageOrder)
{
    // The 1000 pixels all differ: blue holds the low eight bits of i and green the rest, 0 to 3,
    // so i = 256 gives (0, 1, 7) and not a repeat of i = 0.
    const DibImage d = picture24(40, 25, [](int i) {
        return BgrTriple{uint8_t(i), uint8_t(i >> 8), 7};
    });
    // With a last argument of 1 the count ends at 257, enough to know that 256 entries cannot hold
    // the colours. With 0 it goes on to the true total.
    EXPECT_EQ(dib_count_colours(d, nullptr, 1), 257u);
    uint8_t table[256 * 4];
    EXPECT_EQ(dib_count_colours(d, table, 0), 1000u);
    EXPECT_EQ(table[0], 0);  // bottom-left pixel first
    EXPECT_EQ(table[4 * 5], 5);
    // Entry 255 belongs to i = 255, whose green is 0. A later colour written over it would leave a
    // green of 1 or more, so this shows that the table stops filling at 256 although the count
    // continues.
    EXPECT_EQ(table[4 * 255 + 1], 0);
    EXPECT_EQ(dib_count_colours(make(9, 9, 1), nullptr, 1), 2u);
    DibImage d16 = make(3, 1, 16);
    // One pixel gets a value of its own and the other two keep the shared initial one, hence two
    // colours.
    dib_put_index(d16, 0, 0, 0xF800);
    EXPECT_EQ(dib_count_colours(d16, nullptr, 1), 2u);
}

TEST(MinPalette, SmallestDepthForTheColourCount)
{
    struct Case {
        int colours;
        int bpp;
        uint32_t clr_used;
    };
    // The third number is the stored entry count, where 0 stands for a full table of the depth: 2,
    // 16 or 256 colours give 0, while 3 and 17 are stored as they are.
    for (Case c :
         {Case{2, 1, 0}, Case{3, 4, 3}, Case{16, 4, 0}, Case{17, 8, 17}, Case{256, 8, 0}}) {
        // The 400 pixels are enough for all 256 colours of the largest case to occur. Red is one
        // ahead of blue, so swapped channels would show; at blue 255 red wraps to 0, and the
        // colour is still distinct.
        DibImage d = picture24(20, 20, [&](int i) {
            return BgrTriple{uint8_t(i % c.colours), 0, uint8_t(1 + i % c.colours)};
        });
        // The conversion rewrites d in place, so the pixels to compare with must be copied first.
        DibImage original = d;
        EXPECT_EQ(dib_min_palette(d), uint32_t(c.colours));
        EXPECT_EQ(d.bpp(), c.bpp) << c.colours;
        EXPECT_EQ(d.clr_used(), c.clr_used) << c.colours;
        EXPECT_EQ(d.colours, uint32_t(c.colours));
        // Colours in the order first met, every pixel unchanged.
        EXPECT_EQ(dib_palette_entry(d, 0), (BgrTriple{0, 0, 1}));
        EXPECT_EQ(dib_palette_entry(d, 1), (BgrTriple{1, 0, 2}));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(dib_pixel(d, x, y), dib_pixel(original, x, y));
    }
    DibImage many = picture24(40, 25, [](int i) {
        return BgrTriple{uint8_t(i), uint8_t(i >> 8), 0};
    });
    // With 1000 colours no table is large enough: the result is 257 and the picture's bytes must
    // stay exactly as they were.
    const auto before = many.packed;
    EXPECT_EQ(dib_min_palette(many), 257u);
    EXPECT_EQ(many.packed, before);
    DibImage mono = make(3, 3, 1);
    EXPECT_EQ(dib_min_palette(mono), 2u);
}

TEST(MinPalette, PalettePictureKeepsOldTableOrderAndDropsDuplicates)
{
    DibImage d = make(6, 2, 8);  // 256 default entries
    const uint32_t used[] = {200, 7, 7, 3, 100, 250, 3, 200, 0, 0, 7, 100};
    for (int i = 0; i < 12; ++i)
        dib_put_index(d, i % 6, i / 6, used[i]);
    // Entry 255 duplicates entry 0 (black): only the first survives.
    dib_put_index(d, 5, 1, 255);
    DibImage original = d;
    // Seven different indices are in use after the last pixel became 255 (100 still occurs
    // earlier), but 0 and 255 share a colour, which leaves six and therefore a 4-bit picture.
    EXPECT_EQ(dib_min_palette(d), 6u);
    EXPECT_EQ(d.bpp(), 4);
    EXPECT_EQ(d.clr_used(), 6u);
    // Table order, not order of first use: index 200 is the first one placed in the picture, yet
    // it comes fifth here.
    const uint32_t order[] = {0, 3, 7, 100, 200, 250};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(dib_palette_entry(d, i), dib_palette_entry(original, order[i])) << i;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(dib_pixel(d, x, y), dib_pixel(original, x, y));
}

TEST(PaletteFormat, ExactRgb565EntriesOnly)
{
    DibImage d = make(1, 1, 4);
    for (uint32_t i = 0; i < 16; ++i)
        dib_set_palette_entry(d, i, BgrTriple{0x84, 0x82, 0x84});
    // An entry is exact when widening its RGB565 value gives it back. 0x84 keeps the five bits
    // 10000, which widen to 0x84 again, and 0x82 keeps the six bits 100000, which widen to 0x82.
    EXPECT_EQ(dib_palette_format(d), 16);
    dib_set_palette_entry(d, 9, BgrTriple{0x84, 0x02, 0x84});
    // One inexact entry among sixteen decides the answer: green 0x02 loses its low bits and comes
    // back as 0. Red 0x85 further down fails likewise, coming back as 0x84.
    EXPECT_EQ(dib_palette_format(d), 24);
    dib_set_palette_entry(d, 9, BgrTriple{0x84, 0x82, 0x85});
    EXPECT_EQ(dib_palette_format(d), 24);
    EXPECT_EQ(dib_palette_format(make(1, 1, 8)), 24);  // the default palette is not exact
    EXPECT_EQ(dib_palette_format(make(1, 1, 1)), 0);
    EXPECT_EQ(dib_palette_format(make(1, 1, 24)), 0);
}

TEST(BuildPalette, BlackAndWhiteCountAsNoneAndFillFromDefault)
{
    const DibImage d = picture24(4, 4, [](int i) { return grey(i % 2 ? 255 : 0); });
    DibImage target = make(4, 4, 4);
    // The result is the number of colours taken from the picture. Pure black and white are not
    // counted, so here it is 0 and all sixteen entries come from the default palette.
    EXPECT_EQ(dib_build_palette(d, target, 16, 24), 0);
    for (uint32_t i = 0; i < 16; ++i) {
        // The default palette stores red, green, blue, while BgrTriple starts with blue, hence the
        // reversed indices.
        const auto& e = default_palette()[i];
        EXPECT_EQ(dib_palette_entry(target, i), (BgrTriple{e[2], e[1], e[0]})) << i;
    }
    // The older builder keeps the two colours and leaves the rest black.
    DibImage old = make(4, 4, 4);
    // The 99 entries asked for exceed the 16 of this table. The plain builder still answers with
    // the two colours it found, whereas the standard one turns down 17 in the next test.
    EXPECT_EQ(dib_build_palette(d, old, 99, 16, PaletteBuilder::Plain), 2);
    EXPECT_EQ(dib_palette_entry(old, 0), grey(0));
    EXPECT_EQ(dib_palette_entry(old, 1), grey(255));
    EXPECT_EQ(dib_palette_entry(old, 2), grey(0));
}

TEST(BuildPalette, StepSamplingThenBrightnessOrder)
{
    // Ten distinct values B | G << 8 | R << 16, ascending with i; brightness falls with i.
    auto colour = [](int i) { return BgrTriple{uint8_t(250 - 20 * i), 0, uint8_t(i)}; };
    // The picture holds the values in descending order, so the expected samples come out right
    // only if the builder sorts them before it steps through them.
    const DibImage d = picture24(10, 3, [&](int i) { return colour(9 - i % 10); });
    DibImage target = make(10, 3, 8);
    EXPECT_EQ(dib_build_palette(d, target, 4, 24), 4);
    // s[0], s[2], s[4], s[9] (step 9 div 4 = 2), darkest first.
    EXPECT_EQ(dib_palette_entry(target, 0), colour(9));
    // From colour 0 to colour 9 blue falls from 250 to 70 while red rises by just 9. The sampled
    // 0, 2, 4 and 9 therefore appear reversed when the darkest goes first.
    EXPECT_EQ(dib_palette_entry(target, 1), colour(4));
    EXPECT_EQ(dib_palette_entry(target, 2), colour(2));
    EXPECT_EQ(dib_palette_entry(target, 3), colour(0));
    EXPECT_EQ(dib_palette_entry(target, 4), (BgrTriple{255, 0, 255}));  // untouched default entry

    // Mode 16 takes the colours at RGB565 precision: 0x11 and 0x12 fall together.
    const DibImage near = picture24(2, 1, [](int i) { return grey(i ? 0x12 : 0x11); });
    DibImage t16 = make(2, 1, 4);
    // 0x11 and 0x12 both keep 2 in five bits and 4 in six bits, and both widen to 0x10, so one
    // colour is left.
    EXPECT_EQ(dib_build_palette(near, t16, 16, 16), 1);
    EXPECT_EQ(dib_palette_entry(t16, 0), (BgrTriple{0x10, 0x10, 0x10}));
    EXPECT_EQ(dib_palette_entry(t16, 1), (BgrTriple{255, 0, 0}));  // default from entry 1 on
    // More entries than the table has: the builder says so apart from "none taken" (-1), the
    // published form gives 0 and writes nothing.
    EXPECT_EQ(palette_build(DibRows(near, false), t16, 17, 24, PaletteBuilder::Standard), -1);
    DibImage untouched = make(2, 1, 4), before;
    // This copy is what the byte comparison further down relies on. It covers the four refused
    // calls in between at once: too many entries, no entries, and sources of 8 and 16 bits.
    ASSERT_TRUE(dib_duplicate(untouched, before));
    EXPECT_EQ(dib_build_palette(near, untouched, 17, 24), 0);
    EXPECT_EQ(dib_build_palette(near, untouched, 0, 24), 0);
    // Only 24-bit pictures give colours; no target, nothing to fill.
    EXPECT_EQ(dib_build_palette(make(2, 1, 8), untouched, 4, 24), 0);
    EXPECT_EQ(dib_build_palette(make(2, 1, 16), untouched, 4, 24), 0);
    EXPECT_EQ(untouched.packed, before.packed);
    DibImage no_target;
    EXPECT_EQ(dib_build_palette(near, no_target, 1, 24), 0);
}

TEST(Reduce, ErrorSharesByHand)
{
    // Greys 0, 50, ..., 250 in an 8-bit table: divisor 8. All pixels 120.
    DibImage target;
    ASSERT_TRUE(dib_alloc(target, 2, 2, 8, 6));
    for (uint32_t i = 0; i < 6; ++i)
        dib_set_palette_entry(target, i, grey(50 * int(i)));
    const DibImage src = picture24(2, 2, [](int) { return grey(120); });
    ASSERT_TRUE(dib_reduce(src, target));
    // Bottom row: 120 -> 100 (e 20: right +7, up +7, diagonal +5); 127 -> 150 (e -23: up -8).
    EXPECT_EQ(target.storage_row(0)[0], 2);
    EXPECT_EQ(target.storage_row(0)[1], 3);
    // Top row: 127 -> 150 (e -23: right -8); 125 - 8 - 8 = 109 -> 100.
    EXPECT_EQ(target.storage_row(1)[0], 3);
    EXPECT_EQ(target.storage_row(1)[1], 2);
    DibImage wrong = make(3, 2, 8);
    // Source and target must have the same size; a width of 3 against 2 is refused.
    EXPECT_FALSE(dib_reduce(src, wrong));
}

TEST(Reduce, ExactTableReproducesAndGreyMixes)
{
    const DibImage src = picture24(9, 7, [](int i) {
        return BgrTriple{uint8_t(i * 3), uint8_t(i % 5), 9};
    });
    DibImage target = make(9, 7, 8);
    uint8_t table[256 * 4];
    ASSERT_EQ(dib_count_colours(src, table, 1), 63u);
    for (uint32_t i = 0; i < 63; ++i)
        dib_set_palette_entry(target, i,
                              BgrTriple{table[4 * i], table[4 * i + 1], table[4 * i + 2]});
    // Blue is 3i, so the 63 pixels have 63 different colours, all of them in the table. Every
    // error is then 0 and nothing spreads to a neighbour, which is why the picture must come back
    // unchanged.
    ASSERT_TRUE(dib_reduce(src, target));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(dib_pixel(target, x, y), dib_pixel(src, x, y));

    const DibImage half = picture24(16, 16, [](int) { return grey(128); });
    DibImage mono = make(16, 16, 1);
    ASSERT_TRUE(dib_reduce(half, mono));
    int black = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            black += int(dib_get_index(mono, x, y));
    // The sum counts pixels with index 1. The bounds, an eighth and seven eighths of the 256
    // pixels, ask for a real mix of both entries without fixing the pattern.
    EXPECT_GT(black, 32);
    EXPECT_LT(black, 224);
}

// The ditherer written out plainly: every pixel searches the whole table.
std::vector<uint32_t> reference_reduce(const DibImage& src, const DibImage& target)
{
    const int w = src.width(), h = src.height(), t = target.bpp();
    const int n = int(dib_table_entries(target));
    // Must agree with the divisor of the reduction under test: 8 for 8-bit and 16-bit targets, 16
    // for 1-bit and 4-bit ones. The larger divisor passes on less of the error.
    const int divisor = (t == 8 || t == 16) ? 8 : 16;
    // Two spare pixels follow each row. The last pixel's right and diagonal shares land in the
    // first of them, at index w, so the loop needs no edge case; those shares are never read as a
    // pixel.
    std::vector<int> cur(3 * (w + 2)), nxt(3 * (w + 2));
    std::vector<uint32_t> out(std::size_t(w) * h);
    for (int j = 0; j < 3 * w; ++j)
        nxt[j] = src.storage_row(0)[j];
    for (int i = 0; i < h; ++i) {
        // The next row already carries the errors from below, so it has to become the current one
        // before it is refilled from the source. After the last row nothing reads what is written
        // to nxt.
        cur = nxt;
        if (i + 1 < h)
            for (int j = 0; j < 3 * w; ++j)
                nxt[j] = src.storage_row(i + 1)[j];
        for (int j = 0; j < w; ++j) {
            const int b = cur[3 * j], g = cur[3 * j + 1], r = cur[3 * j + 2];
            BgrTriple chosen;
            // A 16-bit target has no table to search: the packed value is the result, and the
            // error is what packing and widening again lose.
            if (t == 16) {
                const uint16_t v = rgb565_pack(uint8_t(r), uint8_t(g), uint8_t(b));
                out[std::size_t(i) * w + j] = v;
                chosen = rgb565_expand(v);
            } else {
                // The start value is above the largest possible distance, 3 * 255 * 255 = 195075,
                // so any entry beats it. The strict comparison below keeps the first of equally
                // near entries.
                int best = 0, bestd = 1 << 30;
                for (int k = 0; k < n; ++k) {
                    const BgrTriple e = dib_palette_entry(target, uint32_t(k));
                    const int d =
                        (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
                    if (d < bestd) {
                        bestd = d;
                        best = k;
                    }
                }
                out[std::size_t(i) * w + j] = uint32_t(t == 1 ? (best != 0) : best);
                chosen = dib_palette_entry(target, uint32_t(best));
            }
            const int e[3] = {b - chosen.b, g - chosen.g, r - chosen.r};
            // The clamp follows every single addition, so the order of the shares is part of the
            // result: with limits of 0 and 255, 250 + 7 - 8 ends at 247 and not 249.
            for (int c = 0; c < 3; ++c) {
                cur[3 * (j + 1) + c] = clamp_byte(cur[3 * (j + 1) + c] + 3 * e[c] / divisor);
                nxt[3 * j + c] = clamp_byte(nxt[3 * j + c] + 3 * e[c] / divisor);
                nxt[3 * (j + 1) + c] = clamp_byte(nxt[3 * (j + 1) + c] + e[c] / 4);
            }
        }
    }
    return out;
}

TEST(Reduce, MatchesPlainSearchOnRandomTables)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 16; ++round) {
        // The depths 1, 4, 8 and 16 take turns, and the first eight rounds use clustered tables,
        // so every depth meets both kinds twice. Widths grow from 13 to 88.
        const int bpp = round % 4 == 0 ? 1 : (round % 4 == 1 ? 4 : (round % 4 == 2 ? 8 : 16));
        const int w = 13 + round * 5, h = 40;
        const bool clustered = round < 8;
        const DibImage src = picture24(w, h, [&](int) {
            return BgrTriple{uint8_t(rng()), uint8_t(rng() % 64 + 96), uint8_t(rng() % 200)};
        });
        DibImage target = make(w, h, bpp);
        const uint32_t n = dib_table_entries(target);
        for (uint32_t i = 0; i < n; ++i) {
            // Clustered entries with duplicates, so ties and near ties occur.
            const uint8_t base = uint8_t(rng() % 8 * 32);
            if (clustered)
                dib_set_palette_entry(
                    target, i, BgrTriple{base, uint8_t(rng() % 3 * 100), uint8_t(255 - base)});
            else
                dib_set_palette_entry(target, i,
                                      BgrTriple{uint8_t(rng()), uint8_t(rng()), uint8_t(rng())});
        }
        const std::vector<uint32_t> expected = reference_reduce(src, target);
        ASSERT_TRUE(dib_reduce(src, target));
        // The expected values are in storage order, but dib_get_index counts y from the top, so
        // storage row 0 is y = 39 in these pictures of 40 rows.
        for (int i = 0; i < h; ++i)
            for (int j = 0; j < w; ++j)
                ASSERT_EQ(dib_get_index(target, j, h - 1 - i), expected[std::size_t(i) * w + j])
                    << "round " << round << " storage row " << i << " x " << j;
    }
}

TEST(ReplaceColour, TableOrPixelsByDepth)
{
    const BgrTriple from{1, 2, 3}, to{200, 100, 50};
    DibImage d8 = make(2, 1, 8);
    dib_set_palette_entry(d8, 5, from);
    dib_set_palette_entry(d8, 9, from);
    // In a palette picture the table is changed, and every matching entry must change, not just
    // the first.
    dib_replace_colour(d8, from, to);
    EXPECT_EQ(dib_palette_entry(d8, 5), to);
    EXPECT_EQ(dib_palette_entry(d8, 9), to);

    DibImage d24 = make(2, 1, 24);
    dib_set_pixel(d24, 1, 0, colorref_of(from));
    dib_replace_colour(d24, from, to);
    EXPECT_EQ(dib_pixel(d24, 1, 0), colorref_of(to));
    EXPECT_EQ(dib_pixel(d24, 0, 0), 0u);

    DibImage d16 = make(2, 1, 16);
    dib_put_index(d16, 0, 0, rgb565_pack(BgrTriple{0, 0, 248}));
    // Matching happens on packed values: blue 7 and green 3 vanish in RGB565 and red 255 and 248
    // both keep 31, so this colour equals the stored pixel.
    dib_replace_colour(d16, BgrTriple{7, 3, 255}, to);  // same RGB565 value as pure red 248
    EXPECT_EQ(dib_get_index(d16, 0, 0), rgb565_pack(to));
    EXPECT_EQ(dib_get_index(d16, 1, 0), 0u);

    // The COLORREF form: red, green, blue from the low byte up.
    DibImage ref8 = make(2, 1, 8), ref24 = make(2, 1, 24);
    dib_set_palette_entry(ref8, 7, from);
    dib_set_pixel(ref24, 0, 0, colorref_of(from));
    dib_replace_colour_ref(ref8, rgb_colorref(from.r, from.g, from.b), rgb_colorref(9, 8, 7));
    dib_replace_colour_ref(ref24, colorref_of(from), colorref_of(to));
    EXPECT_EQ(dib_palette_entry(ref8, 7), (BgrTriple{7, 8, 9}));
    EXPECT_EQ(dib_pixel(ref24, 0, 0), colorref_of(to));
    EXPECT_EQ(dib_pixel(ref24, 1, 0), 0u);
}

TEST(FreeKeyColour, CandidateSequence)
{
    struct Expect {
        uint16_t packed;
    };
    // First candidates of the sequence and their packings.
    BgrTriple out;
    DibImage d = make(4, 1, 24);
    // The candidate is red 168, green 248, blue 88, but the answer is the widened form of its
    // RGB565 value, where the top bits are repeated below: 88 becomes 90, 248 becomes 251 and 168
    // becomes 173.
    ASSERT_TRUE(dib_free_key_colour(d, out));
    EXPECT_EQ(out, (BgrTriple{90, 251, 173}));
    // The first candidate's RGB565 value in use (also as the largest value present).
    dib_set_pixel(d, 3, 0, colorref_of(BgrTriple{88, 248, 168}));
    // The pixel's 24-bit colour differs from the candidate's widened form and still rules it out,
    // because both pack to the same RGB565 value. The next candidate is red 112, green 224, blue
    // 96.
    ASSERT_TRUE(dib_free_key_colour(d, out));
    EXPECT_EQ(out, (BgrTriple{99, 227, 115}));
    // All 32 candidates used: the search still ends with a colour no pixel has.
    DibImage all = make(32, 1, 24);
    uint8_t r = 168, g = 248, b = 88;
    std::vector<uint16_t> seq;
    for (int i = 0; i < 32; ++i) {
        dib_set_pixel(all, i, 0, rgb_colorref(r, g, b));
        seq.push_back(rgb565_pack(r, g, b));
        // Byte arithmetic wraps: red runs 168, 112, 56, 0, 200. All three steps are odd multiples
        // of 8, so the sequence has 32 different members before it returns to its start.
        r = uint8_t(r - 56);
        g = uint8_t(g - 24);
        b = uint8_t(b + 8);
    }
    EXPECT_EQ(seq[0], 0xAFCB);
    EXPECT_EQ(seq[1], 0x770C);
    EXPECT_EQ(seq[2], 0x3E4D);
    EXPECT_EQ(seq[3], 0x058E);
    ASSERT_TRUE(dib_free_key_colour(all, out));
    // The test does not fix which colour is found, just that its packed value is none of the 32 in
    // use.
    EXPECT_EQ(std::count(seq.begin(), seq.end(), rgb565_pack(out)), 0);
    // Palette pictures are judged by their table; 1-bit pictures have no free key.
    DibImage p4 = make(2, 2, 4);
    dib_set_palette_entry(p4, 3, BgrTriple{90, 251, 173});
    // No pixel was given index 3; its presence in the table is enough to rule the candidate out.
    ASSERT_TRUE(dib_free_key_colour(p4, out));
    EXPECT_EQ(out, (BgrTriple{99, 227, 115}));
    EXPECT_FALSE(dib_free_key_colour(make(2, 2, 1), out));
    // The older sequence starts at black and steps blue 8, green 24, red 56.
    DibImage black = make(2, 1, 24);
    // Black itself is in use by the blank picture, so the answer is one step further on.
    ASSERT_TRUE(dib_free_key_colour(black, out, KeySearch::FromBlack));
    EXPECT_EQ(out, rgb565_expand(rgb565_pack(56, 24, 8)));
}

TEST(FreeKeyColour, ListLooksAtEveryImage)
{
    ImageList list;
    list.first = 1;
    list.count = 2;
    list.images[1] = make(3, 2, 24);
    list.images[2] = make(2, 2, 16);
    dib_put_index(list.images[2], 1, 1, 0xAFCB);
    BgrTriple out;
    ASSERT_TRUE(imglist_free_key_colour(list, out));
    // The images sit at indices 1 and 2, starting at first. The 24-bit one leaves the first
    // candidate free, but a single 16-bit pixel in the other uses it, so the search must have
    // looked at both.
    EXPECT_EQ(out, (BgrTriple{99, 227, 115}));
    ImageList empty;
    EXPECT_FALSE(imglist_free_key_colour(empty, out));
}

TEST(SamePalette, DepthTablesAndKeys)
{
    DibImage a4 = make(2, 2, 4), b4 = make(5, 1, 4);
    // Picture size plays no part; the comparison turns on depth and, for these 4-bit pictures,
    // table entries. A change in the last entry, 15, is enough to make them differ.
    EXPECT_EQ(dib_same_palette(a4, b4), 1);
    dib_set_palette_entry(b4, 15, BgrTriple{1, 1, 1});
    EXPECT_EQ(dib_same_palette(a4, b4), 0);
    EXPECT_EQ(dib_same_palette(make(1, 1, 24), make(3, 3, 24)), 1);
    EXPECT_EQ(dib_same_palette(make(1, 1, 1), make(3, 3, 1)), 1);
    EXPECT_EQ(dib_same_palette(make(1, 1, 16), make(3, 3, 24)), 0);

    ImageList a, b;
    a.first = b.first = 1;
    a.count = b.count = 1;
    a.images[1] = make(2, 2, 24);
    b.images[1] = make(4, 4, 24);
    EXPECT_EQ(imglist_same_palette(a, b), 1);
    a.transparent = 1;
    // Lists with equal pictures still differ when just one is transparent, and later when both are
    // but their key colours are not the same.
    EXPECT_EQ(imglist_same_palette(a, b), 0);
    b.transparent = 1;
    EXPECT_EQ(imglist_same_palette(a, b), 1);
    b.key = BgrTriple{1, 2, 3};
    EXPECT_EQ(imglist_same_palette(a, b), 0);
}

}  // namespace
