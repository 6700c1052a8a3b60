/*
 * Builds small PNG files in memory, runs them through the decoder and checks the bitmap, the
 * transparency flag and the key colour that come out. Most tests chain PngFile calls into a byte
 * string, hand it to decode(), and compare the Decoded result with worked-out values or with a
 * twin file that stores the same pixels more simply. The helpers that make raw rows produce the
 * data before compression, so a test can choose filter bytes, pass order and row tails itself.
 * Random data come from fixed seeds, so a failure repeats on the next run. The tests share
 * constants only and do not depend on each other's order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <random>

#include "imaging/codecs/png_format.h"
#include "imaging/picture/palette.h"
#include "imaging/codecs/png_read.h"
#include "modbmp_test_support.h"
#include "png_test_files.h"

using namespace png_test;

namespace {

// The triples hold blue first, then green, then red. These three read the same either way, but a
// PLTE entry, which is red first, has to be reversed before it is compared with one.
constexpr BgrTriple GREEN{0, 255, 0};
constexpr BgrTriple WHITE{255, 255, 255};
constexpr BgrTriple BLACK{0, 0, 0};

// Collects what one decoding gives. The starting values of transparent and key differ from what
// the tests expect, so a successful decoding that forgot to set them would show up. The int ok
// mirrors status so that checks print 0 or 1.
struct Decoded {
    ImgStatus status;
    int ok = 0;
    DibImage dib;
    int16_t transparent = -1;
    BgrTriple key{1, 2, 3};
};

// The reading rules where the readers of different programs differ.
PngReadOptions rules(bool palette1_as_4bit, bool full_tables)
{
    PngReadOptions o;
    o.palette1_as_4bit = palette1_as_4bit;
    o.full_tables = full_tables;
    // The key search goes with the palette rule: a reader that widens 1-bit palettes to 4 bits
    // also searches for its key starting from black.
    o.key_search = palette1_as_4bit ? KeySearch::FromBlack : KeySearch::Standard;
    return o;
}
// Three fixed rule sets. FULL_TABLES differs from FOUR_BIT in filling up short palettes: a
// one-entry palette at depth 1 becomes a table of two entries, the second black.
const PngReadOptions STANDARD = rules(false, false);
const PngReadOptions FOUR_BIT = rules(true, false);
const PngReadOptions FULL_TABLES = rules(true, true);

// The parameter rules hides the function of that name and is taken by value, so writing the
// threshold and gamma into it leaves the shared constants untouched. Threshold and gamma set in a
// caller's options are overwritten by the two arguments.
Decoded decode(const Bytes& file, int threshold = 128, int gamma = 0,
               PngReadOptions rules = STANDARD)
{
    Decoded d;
    rules.alpha_threshold = threshold;
    rules.gamma = gamma;
    d.status = png_decode(file, d.dib, d.transparent, d.key, rules);
    d.ok = bool(d.status);
    return d;
}

// Compares by colour and not by index, so it works for pictures with a table as well as for 24-bit
// ones.
BgrTriple colour_at(const DibImage& dib, int x, int y)
{
    return bgr_of(dib_pixel(dib, x, y));
}

// The same seed gives the same bytes on every run, because the output of std::mt19937 is fixed by
// the C++ standard. Each byte is the low eight bits of one generated number.
Bytes random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = uint8_t(rng());
    return b;
}

// A small 8-bit colour file: 5 x 4 pixels, rows with filter bytes 0..4 over random data.
Bytes rgb_raw()
{
    Bytes raw;
    // Four rows of 5 x 3 = 15 bytes. Row y gets filter byte y in front, so the rows use filters 0
    // to 3 and the whole comes to 4 x 16 = 64 bytes.
    Bytes data = random_bytes(4 * 15, 7);
    for (int y = 0; y < 4; ++y) {
        raw.push_back(uint8_t(y));
        raw.insert(raw.end(), data.begin() + 15 * y, data.begin() + 15 * (y + 1));
    }
    return raw;
}

Bytes rgb_file(int parts = 1, bool between = false)
{
    return PngFile().ihdr(5, 4, 8, 2).idat(rgb_raw(), parts, between).iend().bytes();
}

}  // namespace

TEST(PngRead, ImageDataSplitOverManyChunksDecodesLikeOne)
{
    Decoded one = decode(rgb_file());
    ASSERT_EQ(one.ok, 1);
    EXPECT_EQ(one.dib.bpp(), 24);
    // Without a tRNS chunk or an alpha channel a picture reports 0, not the -1 that Decoded starts
    // with.
    EXPECT_EQ(one.transparent, 0);
    for (auto [parts, between] : {std::pair{2, false}, {5, true}, {40, true}}) {
        Decoded split = decode(rgb_file(parts, between));
        ASSERT_EQ(split.ok, 1) << parts;
        EXPECT_EQ(split.dib.packed, one.dib.packed) << parts;
    }
}

TEST(PngRead, LargeFilteredPicturesDecodeLikeTheirUnfilteredTwin)
{
    // 1000 x 70 colour, 3001 bytes a row with every filter over random data: the image data
    // are inflated in pieces that rows straddle, and the rows above must survive each new
    // piece. The twin stores the same pixels without filters, so needs no row above at all.
    for (int interlace : {0, 1}) {
        // 70 rows of 3001 bytes make 210070 bytes of raw data in the plain case, far more than the
        // other pictures here.
        const uint32_t w = 1000, h = 70;
        // raw keeps the bytes as filtered and plain the bytes after the filters are undone. Both
        // grow by one filter byte and n data bytes a row, which keeps them equally long.
        Bytes raw, plain;
        Bytes prev(3 * w, 0);
        std::mt19937 rng(11);
        auto add_rows = [&](uint32_t cols, uint32_t rows) {
            const size_t n = 3 * size_t(cols);
            // Each Adam7 pass is filtered as a picture of its own, so the row above its first row
            // counts as zeros. Without this reset the twin would be computed from the last row of
            // the pass before.
            std::fill(prev.begin(), prev.end(), 0);
            // Rows 0 to 4 get filter 4, rows 5 to 8 get filters 0 to 3, and rows 9 to 12 get
            // filter 4 again, so Paeth rows occur both in runs and next to each other filter.
            for (uint32_t y = 0; y < rows; ++y) {
                // Runs of Paeth rows too, which are undone two at a time.
                const int filter = y % 9 < 4 ? 4 : int(y % 5);
                // Odd rows take full random bytes and even rows only values 0 to 15, which mixes
                // large and small differences.
                Bytes row(n);
                for (auto& v : row)
                    v = uint8_t(rng() & (y % 2 ? 0xFF : 0x0F));
                // The filtered bytes must be saved here, because the loop below turns row into the
                // finished pixels in place.
                raw.push_back(uint8_t(filter));
                raw.insert(raw.end(), row.begin(), row.end());
                // Going from left to right matters: row[i - 3] is already a finished byte when it
                // is used as the left neighbour. The distance 3 is one pixel of 8-bit colour, and
                // neighbours outside the picture count as 0.
                for (size_t i = 0; i < n; ++i) {
                    const int a = i >= 3 ? row[i - 3] : 0, b = prev[i],
                              c = i >= 3 ? prev[i - 3] : 0;
                    int add = 0;
                    switch (filter) {
                    case 1: add = a; break;
                    case 2: add = b; break;
                    // The sum is taken in int, so it may exceed 255 before it is halved: 255 and
                    // 254 give 509 and then 254. Adding in bytes would lose the carry.
                    case 3: add = (a + b) / 2; break;
                    case 4: {
                        // The Paeth distances from a + b - c to a, b and c, with the common terms
                        // cancelled. For a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is
                        // taken. Ties go to a first, then b, then c, and another order would give
                        // different pixels.
                        const int pa = std::abs(b - c), pb = std::abs(a - c),
                                  pc = std::abs(a + b - 2 * c);
                        add = (pa <= pb && pa <= pc) ? a : (pc < pb ? c : b);
                        break;
                    }
                    default: break;
                    }
                    // The cast wraps modulo 256, as PNG filtering requires: 250 + 10 becomes 4.
                    row[i] = uint8_t(row[i] + add);
                }
                plain.push_back(0);
                plain.insert(plain.end(), row.begin(), row.end());
                // Only finished bytes may go into prev, as the next row's filters refer to pixels
                // and not to filtered values.
                std::copy(row.begin(), row.end(), prev.begin());
            }
        };
        if (interlace) {
            // First column and row of the seven Adam7 passes, and below them the steps between the
            // columns and rows of each pass.
            static constexpr uint32_t X0[7] = {0, 4, 0, 2, 0, 1, 0}, Y0[7] = {0, 0, 4, 0, 2, 0, 1};
            static constexpr uint32_t DX[7] = {8, 8, 4, 4, 2, 2, 1}, DY[7] = {8, 8, 8, 4, 4, 2, 2};
            // The pass size is the remaining width or height divided by the step, rounded up. The
            // second pass has (1000 + 8 - 4 - 1) / 8 = 125 columns and (70 + 8 - 0 - 1) / 8 = 9
            // rows. The step is added before the start is subtracted, so the unsigned value cannot
            // drop below zero.
            for (int pass = 0; pass < 7; ++pass)
                add_rows((w + DX[pass] - X0[pass] - 1) / DX[pass],
                         (h + DY[pass] - Y0[pass] - 1) / DY[pass]);
        } else {
            add_rows(w, h);
        }
        ASSERT_EQ(raw.size(), plain.size());
        // The twin is decoded with the same interlace setting, so a difference from the filtered
        // picture points to the filters or the buffering and not to the pass layout.
        Decoded twin = decode(PngFile().ihdr(w, h, 8, 2, interlace).idat(plain).iend().bytes());
        ASSERT_EQ(twin.ok, 1);
        Decoded whole = decode(PngFile().ihdr(w, h, 8, 2, interlace).idat(raw).iend().bytes());
        ASSERT_EQ(whole.ok, 1) << interlace;
        EXPECT_EQ(whole.dib.packed, twin.dib.packed) << interlace;
        // The stream cut into pieces each behind an IEND of its own: every piece continues
        // where the last stopped.
        const Bytes z = zlib_compress(raw);
        PngFile pieces;
        pieces.ihdr(w, h, 8, 2, interlace);
        // The compressed stream is cut every 997 bytes without regard to its inner blocks, and
        // min() shortens the last piece. The header is written once, before the loop.
        for (size_t at = 0; at < z.size(); at += 997)
            pieces
                .idat_stream(
                    Bytes(z.begin() + long(at), z.begin() + long(std::min(z.size(), at + 997))))
                .iend();
        Decoded split = decode(pieces.bytes());
        ASSERT_EQ(split.ok, 1) << interlace;
        EXPECT_EQ(split.dib.packed, twin.dib.packed) << interlace;
    }
}

TEST(PngRead, DamagedOrCutFilesFail)
{
    Bytes raw = rgb_raw();
    // The last chunk's CRC is checked although the picture was complete before it.
    EXPECT_EQ(decode(PngFile().ihdr(5, 4, 8, 2).idat(raw).iend(true).bytes()).ok, 0);
    // A teXt chunk does not touch the picture, yet a bad CRC in it still refuses the whole file.
    EXPECT_EQ(
        decode(PngFile().ihdr(5, 4, 8, 2).chunk("teXt", {1, 2}, true).idat(raw).iend().bytes()).ok,
        0);
    EXPECT_EQ(
        decode(PngFile().ihdr(5, 4, 8, 2).chunk("IDAT", zlib_compress(raw), true).iend().bytes())
            .ok,
        0);

    Bytes good = rgb_file(3, true);
    // The uncut file has to decode first, otherwise the failures below would say nothing about the
    // cuts.
    ASSERT_EQ(decode(good).ok, 1);
    // Tries each shorter length from the empty file up to one byte missing, so cuts fall inside
    // the signature, the lengths, the names, the data and the CRCs.
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_EQ(decode(Bytes(good.begin(), good.begin() + long(n))).ok, 0) << "cut at " << n;
    Bytes bad_signature = good;
    // Byte 1 of the PNG signature is a capital P, and the comparison is exact.
    bad_signature[1] = 'p';
    EXPECT_EQ(decode(bad_signature).ok, 0);
    // A length that would run past the end of the file.
    Bytes long_chunk = good;
    // Offset 8, right behind the 8-byte signature, is the top byte of the first chunk's length.
    // The header length 13 turns into 0xFF00000D.
    long_chunk[8] = 0xFF;
    EXPECT_EQ(decode(long_chunk).ok, 0);
}

TEST(PngRead, AFailedPictureReplacesNothing)
{
    Decoded d;
    // The target starts as a valid 2 x 2 picture, so that the first decoding has something to
    // replace.
    ASSERT_TRUE(dib_alloc(d.dib, 2, 2, 24, 0));
    DibBlock before = d.dib.packed;
    EXPECT_TRUE(png_decode(rgb_file(), d.dib, d.transparent, d.key));
    Bytes cut = rgb_file();
    // Takes away the last byte of the closing chunk's CRC. The image data are complete by then, so
    // this is the latest point at which a decoding can fail, and the caller's bitmap must still be
    // as it was.
    cut.pop_back();
    DibBlock after = d.dib.packed;
    EXPECT_FALSE(png_decode(cut, d.dib, d.transparent, d.key));
    EXPECT_EQ(d.dib.packed, after);
    // Shows that the first decoding did change the bitmap, which gives the equality above its
    // meaning.
    EXPECT_NE(before, after);
}

namespace {

// Adam7 data (filter 0) for a picture of whole-byte pixels given row by row.
Bytes adam7_raw(const std::vector<Bytes>& rows, size_t pixel)
{
    static const int x0[7] = {0, 4, 0, 2, 0, 1, 0}, y0[7] = {0, 0, 4, 0, 2, 0, 1};
    static const int dx[7] = {8, 8, 4, 4, 2, 2, 1}, dy[7] = {8, 8, 8, 4, 4, 2, 2};
    // The size is read off the rows: there must be at least one, all as long as the first, and
    // pixel must not be 0.
    int h = int(rows.size()), w = int(rows[0].size() / pixel);
    Bytes raw;
    for (int p = 0; p < 7; ++p) {
        for (int y = y0[p]; y < h; y += dy[p]) {
            // A pass that starts right of the picture adds nothing, not even filter bytes. With a
            // width of 3 this skips the second pass, which begins at column 4. Passes that start
            // below the picture end at once through the loop condition.
            if (x0[p] >= w)
                break;
            raw.push_back(0);
            for (int x = x0[p]; x < w; x += dx[p])
                raw.insert(raw.end(), rows[size_t(y)].begin() + long(x * pixel),
                           rows[size_t(y)].begin() + long((x + 1) * pixel));
        }
    }
    return raw;
}

}  // namespace

TEST(PngRead, Interlaced3x3MatchesItsPlainTwin)
{
    // The second value is the bytes per pixel at the depth chosen below. Type 4 is used at 16
    // bits, so its grey and alpha samples take 2 x 2 = 4 bytes.
    for (auto [type, pixel] :
         {std::pair{0, size_t(1)}, {2, size_t(3)}, {6, size_t(4)}, {4, size_t(4)}}) {
        int depth = type == 4 ? 16 : 8;
        Bytes data = random_bytes(9 * pixel, unsigned(type));
        std::vector<Bytes> rows;
        for (int y = 0; y < 3; ++y)
            rows.emplace_back(data.begin() + long(3 * pixel * y),
                              data.begin() + long(3 * pixel * (y + 1)));
        Bytes raw = adam7_raw(rows, pixel);
        // The passes give 1, 0, 0, 1, 1, 2 and 1 rows with 1, 0, 0, 1, 2, 2 and 3 pixels in all.
        // Each of the six rows adds one filter byte to the nine pixels.
        ASSERT_EQ(raw.size(), 6 + 9 * pixel);  // five passes, six rows, nine pixels
        Decoded interlaced = decode(PngFile().ihdr(3, 3, depth, type, 1).idat(raw).iend().bytes());
        Decoded plain =
            decode(PngFile().ihdr(3, 3, depth, type, 0).idat(unfiltered(rows)).iend().bytes());
        ASSERT_EQ(interlaced.ok, 1) << type;
        ASSERT_EQ(plain.ok, 1) << type;
        EXPECT_EQ(interlaced.dib.packed, plain.dib.packed) << type;
        // For the alpha types the key comes from a search over the picture, so equal pixels must
        // lead to the same key whatever order they arrived in.
        EXPECT_EQ(interlaced.key, plain.key);
    }
}

namespace {

// The set bits of the rows past their last pixel (spare bits of a partial byte, padding).
size_t row_tail_bits(const DibImage& dib)
{
    const size_t bits = size_t(dib.width()) * size_t(dib.bpp());
    size_t n = 0;
    for (int r = 0; r < dib.height(); ++r) {
        const uint8_t* row = dib.storage_row(r);
        for (size_t i = bits; i < size_t(dib.stride) * 8; ++i)
            n += (row[i / 8] >> (7 - i % 8)) & 1;
    }
    return n;
}

}  // namespace

// The picture block is not cleared before decoding: whatever the heap held, the bytes of
// each row past its pixels (padding, the spare bits of a last 1- or 4-bit byte) come out zero,
// for every colour type and depth, at widths that leave every amount of padding, plain and
// interlaced.
TEST(PngRead, RowTailsOfTheNewPictureAreZero)
{
    struct Kind {
        int type, depth, channels;
    };
    // All fifteen pairs of colour type and depth that PNG allows, with the samples per pixel.
    const Kind kinds[] = {{0, 1, 1},  {0, 2, 1}, {0, 4, 1},  {0, 8, 1}, {0, 16, 1},
                          {3, 1, 1},  {3, 2, 1}, {3, 4, 1},  {3, 8, 1}, {2, 8, 3},
                          {2, 16, 3}, {4, 8, 2}, {4, 16, 2}, {6, 8, 4}, {6, 16, 4}};
    std::vector<std::array<uint8_t, 3>> palette(256);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
    unsigned seed = 1;
    for (const Kind& k : kinds) {
        for (int interlace : {0, 1}) {
            // The helper adam7_raw also copies whole bytes only, so it could not build these
            // pictures.
            if (interlace && k.depth < 8)
                continue;  // such passes share bytes: those pictures start cleared
            for (uint32_t w : {1u, 2u, 3u, 5u, 7u, 13u}) {
                const size_t bits = size_t(w) * size_t(k.depth) * size_t(k.channels);
                std::vector<Bytes> rows;
                // The spare bits of the last byte in the file are random too. At width 3 and depth
                // 1 the file row has five such bits, and the decoder must not carry them over into
                // the picture.
                for (int y = 0; y < 3; ++y)
                    rows.push_back(random_bytes((bits + 7) / 8, ++seed));
                // Comes out as 0 for depths below 8, which does no harm because only the
                // interlaced branch uses it and those depths were skipped above.
                const size_t pixel = size_t(k.depth * k.channels / 8);
                PngFile f;
                f.ihdr(w, 3, k.depth, k.type, interlace);
                // The palette has exactly as many entries as the depth can address, for example 4
                // at depth 2. A shorter one would make some random pixels refer to missing
                // entries, and such files are refused.
                if (k.type == 3)
                    f.plte({palette.begin(), palette.begin() + (1 << k.depth)});
                f.idat(interlace ? adam7_raw(rows, pixel) : unfiltered(rows)).iend();
                // The size is three rows of a 24-bit picture rounded up to 4 bytes each, plus 64.
                // For width 5 that is 64 + 3 x 16 = 112 bytes.
                modbmp_test::dirty_heap(64 + 3 * ((size_t(w) * 3 + 3) & ~size_t(3)));
                const Decoded d = decode(f.bytes());
                ASSERT_EQ(d.ok, 1) << k.type << "/" << k.depth << " w" << w << " i" << interlace;
                EXPECT_EQ(row_tail_bits(d.dib), 0u)
                    << k.type << "/" << k.depth << " w" << w << " i" << interlace;
            }
        }
    }
}

TEST(PngRead, GreyKeyTurnsItsTableEntryGreen)
{
    // 16-bit grey: an 8-bit picture of the high bytes with a 256-level table.
    Bytes file = PngFile()
                     .ihdr(2, 1, 16, 0)
                     .chunk("tRNS", {0x12, 0x34})
                     .idat(unfiltered({{0x12, 0x34, 0x56, 0x78}}))
                     .iend()
                     .bytes();
    // The samples 0x1234 and 0x5678 shrink to the indices 0x12 and 0x56, and the tRNS value 0x1234
    // shrinks in the same way, so it marks entry 0x12. Green can be the key because no other entry
    // of a grey table is green.
    Decoded d = decode(file);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.dib.bpp(), 8);
    EXPECT_EQ(d.dib.colours, 256u);
    EXPECT_EQ(d.dib.clr_used(), 256u);
    EXPECT_EQ(dib_palette_entry(d.dib, 0x12), GREEN);
    EXPECT_EQ(dib_palette_entry(d.dib, 0x11), (BgrTriple{0x11, 0x11, 0x11}));
    EXPECT_EQ(dib_palette_entry(d.dib, 0x56), (BgrTriple{0x56, 0x56, 0x56}));
    EXPECT_EQ(dib_get_index(d.dib, 0, 0), 0x12u);
    EXPECT_EQ(dib_get_index(d.dib, 1, 0), 0x56u);
    EXPECT_EQ(d.transparent, 1);
    EXPECT_EQ(d.key, GREEN);

    // Grey tables by depth: the levels and the picture depth.
    struct Case {
        int depth, bpp;
        std::vector<uint8_t> levels;
    };
    // Level i is i x 255 / (2^depth - 1), which steps by 85 at depth 2 and by 17 at depth 4. Depth
    // 2 is stored with 4 bits a pixel, but its table keeps four entries and is not filled up to
    // sixteen.
    for (const Case& c :
         {Case{1, 1, {0, 255}}, Case{2, 4, {0, 85, 170, 255}},
          Case{4, 4, {0, 17, 34, 51, 68, 85, 102, 119, 136, 153, 170, 187, 204, 221, 238, 255}}}) {
        Decoded g = decode(PngFile().ihdr(1, 1, c.depth, 0).idat(unfiltered({{0}})).iend().bytes());
        ASSERT_EQ(g.ok, 1);
        EXPECT_EQ(g.dib.bpp(), c.bpp);
        ASSERT_EQ(g.dib.colours, c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i)
            EXPECT_EQ(dib_palette_entry(g.dib, uint32_t(i)).g, c.levels[i]) << c.depth << " " << i;
        EXPECT_EQ(g.transparent, 0);
    }
}

TEST(PngRead, DepthOnePaletteGivesOneBitOnlyForBlackAndWhite)
{
    using Rgb = std::array<uint8_t, 3>;
    const Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
    struct Case {
        std::vector<Rgb> plte;
        PngReadOptions rules;
        int bpp;
        uint32_t entries;
    };
    // Under the standard rules only the pair of black and white, in either order, stays at 1 bit.
    // The last two cases show the same one-entry palette with and without the table being filled
    // up.
    const Case cases[] = {
        {{black, white}, STANDARD, 1, 2}, {{white, black}, STANDARD, 1, 2},
        {{red, blue}, STANDARD, 4, 2},    {{black, red}, STANDARD, 4, 2},
        {{black, white}, FOUR_BIT, 4, 2}, {{black, white}, FULL_TABLES, 4, 2},
        {{red}, FULL_TABLES, 4, 2},       {{red}, STANDARD, 4, 1},
    };
    for (const Case& c : cases) {
        // With one palette entry only index 0 exists, so these pixels must all be 0. A set bit
        // would have the file refused.
        bool single = c.plte.size() == 1;
        // Pixels 0 1 0 0 1 1 0 1 1 (nine, so the row spills into a second byte).
        Bytes row = single ? Bytes{0x00, 0x00} : Bytes{0x4D, 0x80};
        Decoded d =
            decode(PngFile().ihdr(9, 1, 1, 3).plte(c.plte).idat(unfiltered({row})).iend().bytes(),
                   128, 0, c.rules);
        ASSERT_EQ(d.ok, 1);
        EXPECT_EQ(d.dib.bpp(), c.bpp) << c.rules.palette1_as_4bit << c.rules.full_tables;
        EXPECT_EQ(d.dib.colours, c.entries);
        EXPECT_EQ(d.dib.clr_used(), c.entries);
        for (size_t i = 0; i < c.plte.size(); ++i)
            EXPECT_EQ(dib_palette_entry(d.dib, uint32_t(i)),
                      (BgrTriple{c.plte[i][2], c.plte[i][1], c.plte[i][0]}));
        // Holds only for the single red entry under FULL_TABLES, where the added second entry has
        // to be black.
        if (c.entries > c.plte.size()) {
            EXPECT_EQ(dib_palette_entry(d.dib, 1), BLACK);
        }
        // The two bytes are read as one 16-bit number, leftmost pixel on top. Pixel 1 is bit 14 of
        // 0x4D80, which is 1, and pixel 8 is bit 7, also 1.
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(dib_get_index(d.dib, x, 0), single ? 0u : uint32_t((0x4D80 >> (15 - x)) & 1))
                << x;
        if (c.bpp == 1) {
            EXPECT_EQ(d.dib.row(0)[1], 0x80);  // the spare bits stay clear
        }
    }
}

TEST(PngRead, PaletteTransparencyMapsToOneKeyEntry)
{
    // Entries red, green, blue with alpha 0, 255, 0; pixels 0 1 2 1 at depth 2.
    Bytes file = PngFile()
                     .ihdr(4, 1, 2, 3)
                     .plte({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}})
                     .chunk("tRNS", {0, 255, 0})
                     .idat(unfiltered({{0x19}}))
                     .iend()
                     .bytes();
    // The byte 0x19 is 00 01 10 01 in pairs of bits. Red and blue are both below the threshold, so
    // pixels with index 0 or 2 all end up at entry 0, which now holds the key. Entry 2 keeps its
    // blue, although no pixel refers to it any more.
    Decoded d = decode(file, 128);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.dib.bpp(), 4);
    EXPECT_EQ(d.dib.colours, 3u);
    EXPECT_EQ(d.transparent, 1);
    // The first free key colour of the standard search.
    EXPECT_EQ(d.key, (BgrTriple{90, 251, 173}));
    EXPECT_EQ(dib_palette_entry(d.dib, 0), d.key);
    EXPECT_EQ(dib_palette_entry(d.dib, 1), GREEN);
    EXPECT_EQ(dib_palette_entry(d.dib, 2), (BgrTriple{255, 0, 0}));
    const uint32_t expected[] = {0, 1, 0, 1};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dib_get_index(d.dib, x, 0), expected[x]) << x;

    // Threshold 0: nothing is below it, so nothing is transparent.
    Decoded none = decode(file, 0);
    ASSERT_EQ(none.ok, 1);
    EXPECT_EQ(none.transparent, 0);
    EXPECT_EQ(dib_get_index(none.dib, 2, 0), 2u);
}

TEST(PngRead, DepthOnePaletteWithTransparentWhiteKeepsItsColours)
{
    // Entries white, black; white has alpha 0. Pixels 0 1.
    Bytes file = PngFile()
                     .ihdr(2, 1, 1, 3)
                     .plte({{255, 255, 255}, {0, 0, 0}})
                     .chunk("tRNS", {0})
                     .idat(unfiltered({{0x40}}))
                     .iend()
                     .bytes();
    // The tRNS chunk has one byte for two entries, and entries it does not reach are opaque. White
    // serves as its own key here, so the table stays black and white and the picture stays at 1
    // bit.
    Decoded d = decode(file);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.dib.bpp(), 1);
    EXPECT_EQ(dib_palette_entry(d.dib, 0), WHITE);
    EXPECT_EQ(dib_palette_entry(d.dib, 1), BLACK);
    EXPECT_EQ(d.transparent, 1);
    EXPECT_EQ(d.key, WHITE);
    EXPECT_EQ(colour_at(d.dib, 0, 0), WHITE);
    EXPECT_EQ(colour_at(d.dib, 1, 0), BLACK);

    // Both entries transparent: every pixel takes the key entry.
    Bytes both = PngFile()
                     .ihdr(2, 1, 1, 3)
                     .plte({{0, 0, 0}, {255, 255, 255}})
                     .chunk("tRNS", {0, 0})
                     .idat(unfiltered({{0x40}}))
                     .iend()
                     .bytes();
    // Entry 0 becomes the key and pixel 1 is moved onto it, so white disappears from the picture.
    Decoded b = decode(both);
    ASSERT_EQ(b.ok, 1);
    EXPECT_EQ(b.key, BLACK);
    EXPECT_EQ(colour_at(b.dib, 0, 0), BLACK);
    EXPECT_EQ(colour_at(b.dib, 1, 0), BLACK);
}

TEST(PngRead, AlphaBelowTheThresholdTakesTheKeyColour)
{
    struct Case {
        int type, depth;
        Bytes row;  // pixels: alpha 127 then alpha 128
    };
    // At 16 bits only the high byte of a sample counts. The alpha 127, 255 is just under the
    // middle of the range and still falls below 128, while 128, 0 is kept. The odd low bytes of
    // the colour samples must not show in the result.
    const Case cases[] = {
        {6, 8, {10, 20, 30, 127, 40, 50, 60, 128}},
        {6, 16, {10, 1, 20, 2, 30, 3, 127, 255, 40, 4, 50, 5, 60, 6, 128, 0}},
        {4, 8, {70, 127, 80, 128}},
        {4, 16, {70, 9, 127, 255, 80, 9, 128, 0}},
    };
    for (const Case& c : cases) {
        Decoded d = decode(
            PngFile().ihdr(2, 1, c.depth, c.type).idat(unfiltered({c.row})).iend().bytes(), 128);
        ASSERT_EQ(d.ok, 1);
        EXPECT_EQ(d.dib.bpp(), 24);
        EXPECT_EQ(d.transparent, 1);
        EXPECT_EQ(colour_at(d.dib, 0, 0), d.key);
        BgrTriple kept = c.type == 6 ? BgrTriple{60, 50, 40} : BgrTriple{80, 80, 80};
        EXPECT_EQ(colour_at(d.dib, 1, 0), kept) << c.type << "/" << c.depth;
        EXPECT_NE(kept, d.key);
    }
    // An opaque alpha picture still gets a key colour that no pixel uses.
    Decoded opaque =
        decode(PngFile().ihdr(1, 1, 8, 6).idat(unfiltered({{1, 2, 3, 255}})).iend().bytes());
    ASSERT_EQ(opaque.ok, 1);
    EXPECT_EQ(opaque.transparent, 1);
    EXPECT_NE(colour_at(opaque.dib, 0, 0), opaque.key);
}

TEST(PngRead, GammaIsAppliedOnlyWithTheSwitch)
{
    Bytes grey = PngFile().ihdr(1, 1, 8, 0).gama(45455).idat(unfiltered({{128}})).iend().bytes();
    // The exponent 100000 / 45455 is about 2.2, so 128 becomes 255 x 0.2195 + 0.5 = 56.48 and is
    // cut to 56. The assertion ties the literal 56 used below to this formula.
    const uint8_t expected128 = uint8_t(255.0 * std::pow(128.0 / 255.0, 100000.0 / 45455.0) + 0.5);
    ASSERT_EQ(expected128, 56);
    struct Case {
        int gamma;
        PngReadOptions rules;
        uint8_t entry128;
    };
    // The switch alone decides, whichever rule set is in use. The ends 0 and 255 stay where they
    // are under each setting.
    for (const Case& c : {Case{1, STANDARD, 56}, Case{0, STANDARD, 128}, Case{1, FOUR_BIT, 56},
                          Case{0, FULL_TABLES, 128}}) {
        Decoded d = decode(grey, 128, c.gamma, c.rules);
        ASSERT_EQ(d.ok, 1);
        EXPECT_EQ(dib_palette_entry(d.dib, 128).r, c.entry128);
        EXPECT_EQ(dib_palette_entry(d.dib, 255).r, 255);
        EXPECT_EQ(dib_palette_entry(d.dib, 0).r, 0);
    }
    // gAMA 100000 and gAMA 0 change nothing.
    for (uint32_t g : {100000u, 0u}) {
        Decoded d = decode(
            PngFile().ihdr(1, 1, 8, 0).gama(g).idat(unfiltered({{128}})).iend().bytes(), 128, 1);
        ASSERT_EQ(d.ok, 1);
        EXPECT_EQ(dib_palette_entry(d.dib, 128).r, 128);
    }
    // A header after the gAMA chunk starts again from the identity.
    Decoded late = decode(
        PngFile().gama(45455).ihdr(1, 1, 8, 0).idat(unfiltered({{128}})).iend().bytes(), 128, 1);
    ASSERT_EQ(late.ok, 1);
    EXPECT_EQ(dib_palette_entry(late.dib, 128).r, 128);
}

TEST(PngRead, ColourKeyFollowsThePixelsThroughGamma)
{
    // Pixels (128, 128, 128) and (200, 10, 10); the tRNS key is the first.
    auto file = [](int depth) {
        // At 16 bits the low bytes of the pixel are 1, 2, 3 and those of the key are 9. They still
        // match, because both sides are cut to their high bytes before they are compared.
        Bytes row = depth == 8 ? Bytes{128, 128, 128, 200, 10, 10}
                               : Bytes{128, 1, 128, 2, 128, 3, 200, 0, 10, 0, 10, 0};
        // A tRNS sample takes two bytes at either depth, so at depth 8 the high byte is 0.
        Bytes key = depth == 8 ? Bytes{0, 128, 0, 128, 0, 128} : Bytes{128, 9, 128, 9, 128, 9};
        return PngFile()
            .ihdr(2, 1, depth, 2)
            .gama(45455)
            .chunk("tRNS", key)
            .idat(unfiltered({row}))
            .iend()
            .bytes();
    };
    for (int depth : {8, 16}) {
        Decoded off = decode(file(depth), 128, 0);
        ASSERT_EQ(off.ok, 1);
        EXPECT_EQ(off.transparent, 1);
        EXPECT_EQ(off.key, (BgrTriple{128, 128, 128}));
        EXPECT_EQ(colour_at(off.dib, 0, 0), off.key);
        Decoded on = decode(file(depth), 128, 1);
        ASSERT_EQ(on.ok, 1);
        // The key goes through the same table as the pixels, from 128 to 56. If only the pixels
        // were corrected, the transparent one would no longer equal the key.
        EXPECT_EQ(on.key, (BgrTriple{56, 56, 56}));
        EXPECT_EQ(colour_at(on.dib, 0, 0), on.key);
        EXPECT_NE(colour_at(on.dib, 1, 0), on.key);
    }
}

TEST(PngRead, FilesOutsideTheFormatAreRefused)
{
    // One row of one byte behind its filter byte, which is all a 1 x 1 picture needs at up to 8
    // bits a pixel.
    const Bytes px = unfiltered({{0}});
    auto grey = [&](PngFile f) { return f.idat(px).iend().bytes(); };
    std::vector<std::array<uint8_t, 3>> plte257(257, {1, 2, 3});
    struct Case {
        const char* what;
        Bytes file;
    };
    // Values are mostly chosen just past a limit: key 2 for 1 bit, 16 for 4 bits and 256 for 8
    // bits, index 2 with two entries, 257 palette entries, and 12 header bytes in place of 13. The
    // 30000 x 30000 picture stays under the refused width of 40000 on both sides and is meant to
    // fail on its product.
    const Case cases[] = {
        {"PLTE of 257 entries", PngFile().ihdr(1, 1, 8, 3).plte(plte257).idat(px).iend().bytes()},
        {"tRNS of 257 bytes", PngFile()
                                  .ihdr(1, 1, 8, 3)
                                  .plte({{1, 2, 3}})
                                  .chunk("tRNS", Bytes(257, 0))
                                  .idat(px)
                                  .iend()
                                  .bytes()},
        {"grey key 2 at depth 1", grey(PngFile().ihdr(1, 1, 1, 0).chunk("tRNS", {0, 2}))},
        {"grey key 16 at depth 4", grey(PngFile().ihdr(1, 1, 4, 0).chunk("tRNS", {0, 16}))},
        {"grey key 256 at depth 8", grey(PngFile().ihdr(1, 1, 8, 0).chunk("tRNS", {1, 0}))},
        {"grey key cut short", grey(PngFile().ihdr(1, 1, 8, 0).chunk("tRNS", {0}))},
        {"colour key cut short", PngFile()
                                     .ihdr(1, 1, 8, 2)
                                     .chunk("tRNS", {0, 1, 0, 2, 0})
                                     .idat(unfiltered({{1, 2, 3}}))
                                     .iend()
                                     .bytes()},
        {"tRNS before the header", grey(PngFile().chunk("tRNS", {0, 0}).ihdr(1, 1, 8, 0))},
        {"index beyond PLTE", PngFile()
                                  .ihdr(2, 1, 8, 3)
                                  .plte({{1, 2, 3}, {4, 5, 6}})
                                  .idat(unfiltered({{1, 2}}))
                                  .iend()
                                  .bytes()},
        {"index beyond PLTE, depth 1",
         PngFile().ihdr(2, 1, 1, 3).plte({{0, 0, 0}}).idat(unfiltered({{0x40}})).iend().bytes()},
        {"palette without PLTE", grey(PngFile().ihdr(1, 1, 8, 3))},
        {"colour at depth 4", grey(PngFile().ihdr(1, 1, 4, 2))},
        {"palette at depth 16", grey(PngFile().ihdr(1, 1, 16, 3))},
        {"grey alpha at depth 4", grey(PngFile().ihdr(1, 1, 4, 4))},
        {"alpha colour at depth 1", grey(PngFile().ihdr(1, 1, 1, 6))},
        {"grey at depth 3", grey(PngFile().ihdr(1, 1, 3, 0))},
        {"colour type 5", grey(PngFile().ihdr(1, 1, 8, 5))},
        {"width 0", grey(PngFile().ihdr(0, 1, 8, 0))},
        {"height 0", grey(PngFile().ihdr(1, 0, 8, 0))},
        {"width 40000", grey(PngFile().ihdr(40000, 1, 8, 0))},
        {"width 2^32 - 1", grey(PngFile().ihdr(0xFFFFFFFF, 0xFFFFFFFF, 16, 6))},
        {"too many pixels", grey(PngFile().ihdr(30000, 30000, 1, 0))},
        {"compression 1", grey(PngFile().ihdr(1, 1, 8, 0, 0, 1))},
        {"filter method 1", grey(PngFile().ihdr(1, 1, 8, 0, 0, 0, 1))},
        {"interlace 2", grey(PngFile().ihdr(1, 1, 8, 0, 2))},
        {"header cut short", grey(PngFile().chunk("IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0}))},
        {"two headers", grey(PngFile().ihdr(1, 1, 8, 0).ihdr(1, 1, 8, 0))},
        {"no image data", PngFile().ihdr(1, 1, 8, 0).iend().bytes()},
        {"image data before the header", PngFile().idat(px).ihdr(1, 1, 8, 0).iend().bytes()},
        {"no IEND", PngFile().ihdr(1, 1, 8, 0).idat(px).bytes()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode(c.file).ok, 0) << c.what;
    // The twins that are inside the format decode.
    EXPECT_EQ(decode(grey(PngFile().ihdr(1, 1, 4, 0).chunk("tRNS", {0, 15}))).ok, 1);
    EXPECT_EQ(decode(PngFile()
                         .ihdr(2, 1, 8, 3)
                         .plte({{1, 2, 3}, {4, 5, 6}})
                         .idat(unfiltered({{1, 0}}))
                         .iend()
                         .bytes())
                  .ok,
              1);
    EXPECT_EQ(decode(PngFile()
                         .ihdr(1, 1, 8, 3)
                         .plte(std::vector<std::array<uint8_t, 3>>(256, {1, 2, 3}))
                         .chunk("tRNS", Bytes(256, 0))
                         .idat(px)
                         .iend()
                         .bytes())
                  .ok,
              1);
}

TEST(PngRead, ImageDataLengthRules)
{
    // 3 x 3 grey: rows of 1 + 3 bytes; the allowance is (3 + 8) x 4 - 3 = 41 bytes.
    Bytes rows = unfiltered({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    auto with = [](const Bytes& raw) {
        return PngFile().ihdr(3, 3, 8, 0).idat(raw).iend().bytes();
    };

    // Data that end before the last row (the stream itself complete) are refused, in a plain
    // and in an interlaced picture, and however little is missing.
    for (size_t kept : {size_t(4), rows.size() - 1}) {
        Decoded shorter = decode(with(Bytes(rows.begin(), rows.begin() + long(kept))));
        EXPECT_EQ(shorter.ok, 0) << kept;
        EXPECT_EQ(shorter.status.error, ImgError::TRUNCATED) << kept;
        EXPECT_TRUE(shorter.dib.empty());
    }
    // The interlaced 3 x 3 picture needs 9 pixels and 6 filter bytes, 15 in all, so 6 bytes are
    // too few.
    EXPECT_EQ(decode(PngFile().ihdr(3, 3, 8, 0, 1).idat(Bytes(6, 0)).iend().bytes()).status.error,
              ImgError::TRUNCATED);

    Bytes full = rows;
    // The 29 bytes behind the 12 that matter are filler. Up to the allowance they are accepted and
    // ignored, so the last pixel is still 9, and byte 42 makes the file fail.
    full.resize(41, 0xAA);
    Decoded at_capacity = decode(with(full));
    ASSERT_EQ(at_capacity.ok, 1);
    EXPECT_EQ(dib_get_index(at_capacity.dib, 2, 2), 9u);
    full.push_back(0);
    EXPECT_EQ(decode(with(full)).ok, 0);

    // A broken checksum, and a stream that never ends.
    Bytes z = zlib_compress(rows);
    Bytes bad_sum = z;
    // A zlib stream ends with a 4-byte checksum of the raw data, so one flipped bit there is a
    // mismatch although the pixels themselves are right.
    bad_sum.back() ^= 1;
    EXPECT_EQ(decode(PngFile().ihdr(3, 3, 8, 0).idat_stream(bad_sum).iend().bytes()).ok, 0);
    // Drops the 4-byte checksum and the last two bytes of compressed data before it.
    Bytes unended(z.begin(), z.end() - 6);
    EXPECT_EQ(decode(PngFile().ihdr(3, 3, 8, 0).idat_stream(unended).iend().bytes()).ok, 0);

    // An IEND before the data are complete does not end the walk: more data and a second
    // IEND complete the picture.
    Bytes first(z.begin(), z.begin() + long(z.size() / 2)),
        second(z.begin() + long(z.size() / 2), z.end());
    Bytes twice =
        PngFile().ihdr(3, 3, 8, 0).idat_stream(first).iend().idat_stream(second).iend().bytes();
    Decoded d = decode(twice);
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(dib_get_index(d.dib, 1, 1), 5u);
}

TEST(PngRead, FilterValuesAboveFourLeaveTheRowAsStored)
{
    // The middle row has filter byte 7 and stays 1, 2, 3. The last row uses filter 2, which adds
    // the row above, so 2, 3, 4 also shows that the unchanged row serves as the row above.
    Bytes raw = {0, 10, 20, 30, 7, 1, 2, 3, 2, 1, 1, 1};
    Decoded d = decode(PngFile().ihdr(3, 3, 8, 0).idat(raw).iend().bytes());
    ASSERT_EQ(d.ok, 1);
    const uint32_t expected[3][3] = {{10, 20, 30}, {1, 2, 3}, {2, 3, 4}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dib_get_index(d.dib, x, y), expected[y][x]);
}

TEST(PngRead, ChunksBehindAnEarlyIendCountAsIfTheyCameFirst)
{
    // The decoding starts at the first IEND and goes on behind it; a palette and transparency
    // that only come later still decide the table, the depth and the key.
    struct Case {
        int depth;
        Bytes row;
        std::vector<std::array<uint8_t, 3>> first, later;
        int bpp;
        uint32_t entries;
    };
    // The first case has a pixel of index 2 that the early palette of two entries lacks, so
    // indices may not be judged before the later one is known. The next two switch between 1 and 4
    // bits in both directions as the palette becomes black and white or stops being so.
    const Case cases[] = {
        {4, {0x12}, {{0, 0, 0}, {255, 255, 255}}, {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}}, 4, 3},
        {1, {0x40}, {{255, 0, 0}, {0, 0, 255}}, {{255, 255, 255}, {0, 0, 0}}, 1, 2},
        {1, {0x40}, {{255, 255, 255}, {0, 0, 0}}, {{255, 0, 0}, {0, 0, 255}}, 4, 2},
        {4, {0x12}, {}, {{0, 0, 0}, {255, 255, 255}, {9, 9, 9}}, 4, 3},  // no palette before
    };
    for (const Case& c : cases) {
        Bytes z = zlib_compress(unfiltered({c.row, c.row}));
        // Three bytes are the 2-byte zlib header and one byte of compressed data, so the stream is
        // started before the first IEND but hardly any of it is there.
        Bytes head(z.begin(), z.begin() + 3), tail(z.begin() + 3, z.end());
        PngFile f;
        f.ihdr(2, 2, c.depth, 3);
        if (!c.first.empty())
            f.plte(c.first);
        f.idat_stream(head).iend();
        // Entry 0 is opaque and entry 1 transparent, and this too is only known after the first
        // IEND.
        f.plte(c.later).chunk("tRNS", {255, 0}).idat_stream(tail).iend();
        Decoded d = decode(f.bytes());
        ASSERT_EQ(d.ok, 1) << c.depth;
        EXPECT_EQ(d.dib.bpp(), c.bpp);
        EXPECT_EQ(dib_table_entries(d.dib), c.entries);
        EXPECT_EQ(d.transparent, 1);
        // Depth 4: pixels 1 (transparent) and 2; depth 1: pixels 0 and 1 (transparent).
        BgrTriple first{c.later[0][2], c.later[0][1], c.later[0][0]};
        EXPECT_EQ(colour_at(d.dib, 0, 1), c.depth == 4 ? d.key : first);
        EXPECT_EQ(colour_at(d.dib, 1, 1), (c.depth == 4 ? BgrTriple{9, 9, 9} : d.key));
    }
}

TEST(PngRead, AlphaKeyIsTheSearchsAnswer)
{
    // A picture with a pixel of the search's first candidate (at RGB565 precision) gets
    // another key; one without gets the candidate. Either way the key is what the search over
    // the finished picture gives, for both programs' sequences.
    for (KeySearch search : {KeySearch::Standard, KeySearch::FromBlack})
        for (bool with_candidate : {false, true}) {
            PngReadOptions searching;
            searching.key_search = search;
            SCOPED_TRACE(testing::Message()
                         << "search " << int(search) << " candidate " << with_candidate);
            BgrTriple c = dib_first_key_candidate(search);
            Bytes row;
            for (int x = 0; x < 9; ++x) {
                // In the first four pixels (the wide loop) or the last ones.
                bool cand = with_candidate && x == (search == KeySearch::Standard ? 1 : 6);
                // Setting low bits with | 3 and | 1 makes the pixel differ from the candidate in 8
                // bits but not in RGB565, which drops the low three bits of red and two of green.
                // The search must still treat the candidate as taken.
                row.insert(row.end(),
                           {uint8_t(cand ? c.r | 3 : 40 + x), uint8_t(cand ? c.g | 1 : 50),
                            uint8_t(cand ? c.b : 60), uint8_t(x == 2 ? 0 : 255)});
            }
            Decoded d =
                decode(PngFile().ihdr(9, 2, 8, 6).idat(unfiltered({row, row})).iend().bytes(), 128,
                       0, searching);
            ASSERT_EQ(d.ok, 1);
            ASSERT_EQ(d.transparent, 1);
            // The decoded picture already has the key in its clear pixels, so a search over it
            // would find that colour in use and give another. Putting back 0x2A323C, which is 42,
            // 50, 60 from column 2, restores the picture the key was sought in.
            DibImage opaque;
            ASSERT_TRUE(dib_duplicate(d.dib, opaque));
            dib_put_index(opaque, 2, 0, 0x2A323C);  // the clear pixels' own colour back
            dib_put_index(opaque, 2, 1, 0x2A323C);
            BgrTriple want;
            ASSERT_TRUE(dib_free_key_colour(opaque, want, search));
            EXPECT_EQ(d.key, want);
            // The key equals the first candidate exactly when no pixel occupied it, so both
            // outcomes of the search are covered.
            EXPECT_EQ(d.key == c, !with_candidate);
            EXPECT_EQ(colour_at(d.dib, 2, 1), d.key);
        }
}

TEST(PngRead, AlphaKeyIsTheSearchsAnswerInEveryAlphaLayout)
{
    // Grey with alpha, 16-bit samples and interlaced pictures go through their own loops;
    // their key is still what the search over the finished picture gives, with and without a
    // pixel of the first candidate (black for the search from black: grey levels below 4).
    struct Layout {
        int type, depth;
        bool interlaced;
    };
    for (Layout l : {Layout{4, 8, false}, Layout{4, 16, false}, Layout{6, 16, false},
                     Layout{6, 8, true}, Layout{4, 8, true}})
        for (bool with_candidate : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "type " << l.type << " depth " << l.depth << " interlaced "
                         << l.interlaced << " candidate " << with_candidate);
            PngReadOptions searching;
            searching.key_search = KeySearch::FromBlack;
            // A pixel takes channels x bytes, for example 2 x 2 = 4 for grey with alpha at 16
            // bits. The interlaced data below are cut by this size.
            const size_t channels = l.type == 4 ? 2 : 4, bytes = size_t(l.depth / 8);
            std::vector<Bytes> rows;
            for (int y = 0; y < 3; ++y) {
                Bytes row;
                for (int x = 0; x < 5; ++x)
                    for (size_t c = 0; c < channels; ++c) {
                        const bool alpha = c + 1 == channels;
                        // All colour channels of a pixel get the same value, from 40 up to 82, so
                        // type 6 pictures are grey as well. Only the pixel at column 2, row 1 is
                        // clear, with the value 40 + 20 + 1 = 61.
                        uint8_t v = alpha ? (x == 2 && y == 1 ? 0 : 255) : uint8_t(40 + 10 * x + y);
                        // Level 3 lies below 4 and so equals black at RGB565 precision, which
                        // takes the first candidate away. It sits in the last pixel of the last
                        // row, so the search has to cover the picture to its end.
                        if (!alpha && with_candidate && x == 4 && y == 2)
                            v = 3;
                        // The low byte 0x5A of 16-bit samples is dropped in decoding. An alpha of
                        // 0x005A therefore counts as 0.
                        for (size_t b = 0; b < bytes; ++b)
                            row.push_back(b == 0 ? v : uint8_t(0x5A));
                    }
                rows.push_back(row);
            }
            Bytes raw = l.interlaced ? adam7_raw(rows, channels * bytes) : unfiltered(rows);
            Decoded d = decode(PngFile()
                                   .ihdr(5, 3, l.depth, l.type, l.interlaced ? 1 : 0)
                                   .idat(raw)
                                   .iend()
                                   .bytes(),
                               128, 0, searching);
            ASSERT_EQ(d.ok, 1);
            ASSERT_EQ(d.transparent, 1);
            // As in the test above, the key in the clear pixel has to be undone before searching
            // again. Its grey 61 is 0x3D, and the multiplication spreads it to 0x3D3D3D.
            DibImage opaque;
            ASSERT_TRUE(dib_duplicate(d.dib, opaque));
            // The clear pixel's own grey back.
            dib_put_index(opaque, 2, 1, uint32_t(40 + 10 * 2 + 1) * 0x010101u);
            BgrTriple want;
            ASSERT_TRUE(dib_free_key_colour(opaque, want, KeySearch::FromBlack));
            EXPECT_EQ(d.key, want);
            EXPECT_EQ(d.key == dib_first_key_candidate(KeySearch::FromBlack), !with_candidate);
            EXPECT_EQ(colour_at(d.dib, 2, 1), d.key);
        }
}
