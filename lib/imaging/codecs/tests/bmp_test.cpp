#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/codecs/bmp.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "bmp_test_file.h"
#include "fresh_process.h"
#include "modbmp_test_support.h"

namespace {

namespace fs = std::filesystem;

using modbmp_test::TempDir;  // a fresh directory for the files of one test

std::vector<uint8_t> table_of(std::initializer_list<BgrTriple> colours)
{
    std::vector<uint8_t> t;
    for (BgrTriple c : colours)
        t.insert(t.end(), {c.b, c.g, c.r, 0});
    return t;
}

// The picture-file loader's reading: transparent 32-bit pixels get a key colour.
const BmpReadOptions ALPHA_STEP = [] {
    BmpReadOptions o;
    o.alpha_step = true;
    return o;
}();

DibImage decode(const std::vector<uint8_t>& file, BmpReadOptions options = {},
                BmpKeyResult* key = nullptr)
{
    DibImage d;
    EXPECT_TRUE(bmp_decode(file, d, options, key));
    return d;
}

std::string rows_of(const DibImage& d)
{  // indices, rows from the top
    std::string s;
    for (int y = 0; y < d.height(); ++y) {
        for (int x = 0; x < d.width(); ++x)
            s += "0123456789ABCDEF"[dib_get_index(d, x, y) & 15];
        s += '\n';
    }
    return s;
}

TEST(BmpRead, FileSizeMustMatch)
{
    std::vector<uint8_t> f = bmp_file(2, 1, 24, 0, {}, std::vector<uint8_t>(8, 1));
    decode(f);
    for (uint32_t size : {0u, uint32_t(f.size()) + 2, uint32_t(f.size()) - 1}) {
        std::vector<uint8_t> bad = f;
        put_le32(bad.data() + 2, size);
        DibImage d;
        EXPECT_FALSE(bmp_decode(bad, d, {}, nullptr)) << size;
        EXPECT_TRUE(d.empty());
    }
}

TEST(BmpRead, MonochromeEndsWithSetBitsDark)
{
    const std::vector<uint8_t> bits = {0xA0, 0, 0, 0, 0x50, 0, 0, 0};  // 3 x 2
    struct Case {
        BgrTriple e0, e1;
        bool inverted;
    };
    for (Case c : {Case{{0, 0, 0}, {255, 255, 255}, true}, Case{{255, 255, 255}, {0, 0, 0}, false},
                   Case{{0, 0, 255}, {255, 0, 0}, false}, Case{{10, 10, 10}, {10, 10, 11}, true}}) {
        std::vector<uint8_t> table = table_of({c.e0, c.e1});
        table[3] = 0x77;  // reserved bytes are kept
        const DibImage d = decode(bmp_file(3, 2, 1, 0, table, bits, 2));
        if (c.inverted) {
            EXPECT_EQ(dib_palette_entry(d, 0), (BgrTriple{255, 255, 255}));
            EXPECT_EQ(dib_palette_entry(d, 1), (BgrTriple{0, 0, 0}));
            EXPECT_EQ(d.palette()[3], 0x77);
            EXPECT_EQ(d.bits()[0], 0x5F);
            EXPECT_EQ(d.bits()[1], 0xFF);  // padding inverted too
            // Light stays light and dark stays dark.
            EXPECT_EQ(dib_pixel(d, 0, 1), 0xFFFFFFu);
            EXPECT_EQ(dib_pixel(d, 1, 1), 0u);
        } else {
            EXPECT_EQ(dib_palette_entry(d, 0), c.e0);
            EXPECT_EQ(d.bits()[0], 0xA0);
        }
    }
}

TEST(BmpRead, Rle8CodesAndDelta)
{
    // 6 x 5, rows from the bottom: run of 2, delta (3, 1), EOL -> continues two rows above.
    const std::vector<uint8_t> codes = {2, 7, 0, 2, 3, 1, 0, 0, 1, 9, 0, 3,
                                        4, 5, 6, 0, 0, 0, 3, 8, 0, 1, 5, 5};
    std::vector<uint8_t> table;
    for (int i = 0; i < 10; ++i)
        table.insert(table.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    const DibImage d = decode(bmp_file(6, 5, 8, DIB_BI_RLE8, table, codes, 10));
    EXPECT_EQ(d.compression(), DIB_BI_RGB);
    EXPECT_EQ(d.size_image(), 8u * 5);
    EXPECT_EQ(d.size, int32_t(d.bits_offset + 40));
    EXPECT_EQ(rows_of(d).size(), 35u);
    const uint8_t* r0 = d.storage_row(0);
    EXPECT_EQ(r0[0], 7);
    EXPECT_EQ(r0[1], 7);
    EXPECT_EQ(r0[2], 0);
    // Storage row 2: run of 1 then absolute run 4 5 6 (padded), then EOL.
    const uint8_t* r2 = d.storage_row(2);
    EXPECT_EQ(r2[0], 9);
    EXPECT_EQ(r2[1], 4);
    EXPECT_EQ(r2[2], 5);
    EXPECT_EQ(r2[3], 6);
    EXPECT_EQ(d.storage_row(1)[0], 0);  // skipped by the delta
    EXPECT_EQ(d.storage_row(3)[0], 8);
    EXPECT_EQ(d.storage_row(3)[2], 8);
    EXPECT_EQ(d.storage_row(4)[0], 0);  // after the end of the bitmap
}

TEST(BmpRead, Rle4AbsoluteRunsAndPadding)
{
    // 8 x 2: absolute run of 5 (3 bytes + 1 padding), run of 3; next row absolute 7 (4 bytes).
    const std::vector<uint8_t> codes = {0, 5, 0x12, 0x34, 0x50, 0xEE, 3,    0x9A, 0,
                                        0, 0, 7,    0xFE, 0xDC, 0xBA, 0x90, 0,    1};
    std::vector<uint8_t> table;
    for (int i = 0; i < 16; ++i)
        table.insert(table.end(), {uint8_t(i), 0, 0, 0});
    const DibImage d = decode(bmp_file(8, 2, 4, DIB_BI_RLE4, table, codes, 16));
    EXPECT_EQ(rows_of(d), "FEDCBA90\n123459A9\n");
}

TEST(BmpRead, RunsOutsideThePictureWriteNothing)
{
    // Long runs past the right edge, a delta far up, a delta then a run past the right edge.
    const std::vector<std::vector<uint8_t>> streams = {
        {255, 1, 255, 2, 0, 0, 255, 3, 0, 1},
        {0, 2, 255, 255, 5, 5},
        {0, 2, 1, 0, 0, 0, 9, 1, 0, 0},
        {3, 1, 0, 0, 3, 2},  // the top row filled; no end code needed
    };
    for (const auto& codes : streams) {
        const DibImage d =
            decode(bmp_file(3, 2, 8, DIB_BI_RLE8, table_of({{0, 0, 0}, {1, 1, 1}}), codes, 2));
        EXPECT_EQ(d.width(), 3);
        DibImage d4;
        EXPECT_TRUE(bmp_decode(bmp_file(3, 2, 4, DIB_BI_RLE4, table_of({{0, 0, 0}}), codes, 1), d4,
                               {}, nullptr));
    }
}

TEST(BmpRead, RunLengthDataEndingEarlyAreRefused)
{
    // Codes that end before the end-of-bitmap code and before the picture is complete: cut
    // in a pair, in a delta, in an absolute run or its padding, or simply stopping.
    const std::vector<std::vector<uint8_t>> streams = {
        {4},       {2, 1},          {255, 1, 0, 0},     {0, 2, 1},
        {0, 9, 1}, {0, 3, 1, 2, 3}, {3, 1, 0, 0, 2, 2},  // the top row one pixel short
    };
    for (const auto& codes : streams)
        for (const auto& [bpp, compression] : {std::pair{8, DIB_BI_RLE8}, {4, DIB_BI_RLE4}}) {
            DibImage d;
            const ImgStatus s = bmp_decode(
                bmp_file(3, 2, bpp, compression, table_of({{0, 0, 0}}), codes, 1), d, {}, nullptr);
            EXPECT_EQ(s.error, ImgError::TRUNCATED) << codes.size() << " bytes, " << bpp;
            EXPECT_TRUE(d.empty());
        }
}

TEST(BmpRead, DepthsAreNormalised)
{
    // RGB555 without masks becomes RGB565 with BI_BITFIELDS.
    const DibImage d16 = decode(bmp_file(2, 1, 16, 0, {}, {0xFF, 0x7F, 0x00, 0x7C}));
    EXPECT_EQ(d16.compression(), DIB_BI_BITFIELDS);
    EXPECT_EQ(dib_get_index(d16, 0, 0), 0xFFFFu);
    EXPECT_EQ(dib_get_index(d16, 1, 0), 0xF800u);

    // 24 bits are kept as stored, padding bytes included.
    const std::vector<uint8_t> px = {1, 2, 3, 0xEE, 4, 5, 6, 0xDD};
    const DibImage d24 = decode(bmp_file(1, 2, 24, 0, {}, px));
    EXPECT_EQ(std::vector<uint8_t>(d24.bits(), d24.bits() + 8), px);

    // Plain 32-bit pixels are blue, green, red, spare.
    const DibImage d32 = decode(bmp_file(1, 1, 32, 0, {}, {10, 20, 30, 0}));
    EXPECT_EQ(d32.bpp(), 24);
    EXPECT_EQ(dib_pixel(d32, 0, 0), rgb_colorref(30, 20, 10));
}

std::vector<uint8_t> v5_32(uint32_t alpha_mask, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> f = bmp_file(2, 1, 32, DIB_BI_BITFIELDS, {}, pixels, 0, 124);
    uint8_t* masks = f.data() + 14 + 40;
    const bool alpha_first = alpha_mask == 0xFF;
    put_le32(masks, alpha_first ? 0xFF000000 : 0x00FF0000);
    put_le32(masks + 4, alpha_first ? 0x00FF0000 : 0x0000FF00);
    put_le32(masks + 8, alpha_first ? 0x0000FF00 : 0x000000FF);
    put_le32(masks + 12, alpha_mask);
    return f;
}

TEST(BmpRead, AlphaStepGivesTransparentPixelsAFreeKey)
{
    // Alpha first: pixel 0 opaque (alpha 200), pixel 1 transparent (alpha 100).
    const std::vector<uint8_t> f = v5_32(0xFF, {200, 10, 20, 30, 100, 40, 50, 60});
    BmpReadOptions options;
    options.alpha_step = true;
    options.alpha_threshold = 128;
    BmpKeyResult key;
    const DibImage d = decode(f, options, &key);
    EXPECT_EQ(key.transparent, 1);
    EXPECT_EQ(key.key, (BgrTriple{90, 251, 173}));
    EXPECT_EQ(dib_pixel(d, 0, 0), rgb_colorref(30, 20, 10));
    EXPECT_EQ(dib_pixel(d, 1, 0), colorref_of(key.key));
    // Without the step (bmp_read) the colours stay.
    const DibImage plain = decode(f);
    EXPECT_EQ(dib_pixel(plain, 1, 0), rgb_colorref(60, 50, 40));

    // Standard blue, green, red, alpha keeps its transparency as well; so does every 32-bit
    // file in the older reader, mask or not.
    const std::vector<uint8_t> bgra = v5_32(0xFF000000, {10, 20, 30, 255, 40, 50, 60, 0});
    BmpKeyResult std_key;
    const DibImage s = decode(bgra, options, &std_key);
    EXPECT_EQ(std_key.transparent, 1);
    EXPECT_EQ(dib_pixel(s, 0, 0), rgb_colorref(30, 20, 10));
    EXPECT_EQ(dib_pixel(s, 1, 0), colorref_of(std_key.key));
    EXPECT_EQ(dib_pixel(decode(bgra), 1, 0), rgb_colorref(60, 50, 40));
    // Without an alpha mask there is no step.
    BmpKeyResult none;
    const DibImage bgrx =
        decode(bmp_file(2, 1, 32, 0, {}, {10, 20, 30, 0, 40, 50, 60, 0}), options, &none);
    EXPECT_EQ(none.transparent, 0);
    EXPECT_EQ(dib_pixel(bgrx, 1, 0), rgb_colorref(60, 50, 40));
    options.fixed_bgra = true;
    BmpKeyResult hk;
    const DibImage h = decode(bgra, options, &hk);
    EXPECT_EQ(hk.transparent, 1);
    EXPECT_EQ(dib_pixel(h, 0, 0), rgb_colorref(30, 20, 10));
    EXPECT_EQ(dib_pixel(h, 1, 0), colorref_of(hk.key));
}

TEST(BmpRead, SixteenBitFilesAreReadByTheirMasks)
{
    // ARGB4444 behind a 40-byte header (three masks) and in a version 4 header with its alpha
    // mask; RGB555 named by masks. Each pixel ends as RGB565 of the colour its masks give.
    struct Case {
        uint32_t r, g, b, bi_size;
        uint16_t pixel;
        BgrTriple colour;
    };
    const Case cases[] = {
        {0x0F00, 0x00F0, 0x000F, 40, 0xF84C, {0xCC, 0x44, 0x88}},
        {0x0F00, 0x00F0, 0x000F, 108, 0x0A5F, {0xFF, 0x55, 0xAA}},
        {0x7C00, 0x03E0, 0x001F, 40, 0x7C1F, {0xFF, 0x00, 0xFF}},
        {0xF800, 0x07E0, 0x001F, 40, 0x07E0, {0x00, 0xFF, 0x00}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> masks(12);
        put_le32(masks.data(), c.r);
        put_le32(masks.data() + 4, c.g);
        put_le32(masks.data() + 8, c.b);
        std::vector<uint8_t> f =
            c.bi_size == 40
                ? bmp_file(1, 1, 16, DIB_BI_BITFIELDS, masks,
                           {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0})
                : bmp_file(1, 1, 16, DIB_BI_BITFIELDS, {},
                           {uint8_t(c.pixel), uint8_t(c.pixel >> 8), 0, 0}, 0, c.bi_size);
        if (c.bi_size > 40) {
            std::copy(masks.begin(), masks.end(), f.begin() + 14 + 40);
            put_le32(f.data() + 14 + 52, 0xF000);
        }
        const DibImage d = decode(f);
        EXPECT_EQ(d.bpp(), 16);
        EXPECT_EQ(get_le16(d.bits()), rgb565_pack(c.colour)) << std::hex << c.r << " " << c.pixel;
    }
}

TEST(BmpRead, TopDownAndGapBeforePixels)
{
    const std::vector<uint8_t> px = {1, 2, 3, 0, 4, 5, 6, 0};  // file rows: top first
    const DibImage td = decode(bmp_file(1, -2, 24, 0, {}, px));
    EXPECT_EQ(td.height(), 2);
    EXPECT_EQ(dib_pixel(td, 0, 0), rgb_colorref(3, 2, 1));
    EXPECT_EQ(dib_pixel(td, 0, 1), rgb_colorref(6, 5, 4));

    const DibImage gap =
        decode(bmp_file(2, 1, 8, 0, table_of({{0, 0, 0}, {9, 9, 9}}), {1, 0, 0, 0}, 2, 40, 6));
    EXPECT_EQ(dib_pixel(gap, 0, 0), rgb_colorref(9, 9, 9));
    EXPECT_EQ(gap.size, int32_t(gap.packed.size()));
}

TEST(BmpRead, PixelOffsetPastTheEndIsRefused)
{
    const std::vector<uint8_t> good = bmp_file(1, 1, 24, 0, {}, {1, 2, 3, 0});
    for (const uint32_t offset : {uint32_t(good.size()), uint32_t(good.size() + 1), 0x7FFFFFFFu}) {
        std::vector<uint8_t> f = good;
        put_le32(f.data() + 10, offset);
        DibImage d;
        const ImgStatus s = bmp_decode(f, d, {}, nullptr);
        EXPECT_EQ(s.error, ImgError::CORRUPT) << offset;
        EXPECT_TRUE(d.empty());
    }
}

TEST(BmpRead, MalformedCorpusIsRefused)
{
    int seen = 0;
    for (const auto& entry :
         fs::directory_iterator(fs::path(DMS_TEST_DATA_DIR) / "tests/corpus/bmp_decode")) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        DibImage d;
        const bool result = bool(bmp_decode(bytes, d, {}, nullptr));
        if (name.rfind("bad_", 0) == 0) {
            ++seen;
            EXPECT_EQ(result, 0) << name;
            EXPECT_TRUE(d.empty()) << name;
        } else {
            EXPECT_EQ(result, 1) << name;
        }
    }
    EXPECT_GE(seen, 8);
}

TEST(BmpWrite, ThirtyTwoBitPicturesRoundTrip)
{
    // A 3 x 2 picture in the library's layout (alpha, blue, green, red), with one clear pixel.
    DibImage d;
    ASSERT_TRUE(dib_create(d, 3, 2, 32, nullptr));
    const uint8_t px[2][3][4] = {{{255, 1, 2, 3}, {255, 4, 5, 6}, {0, 7, 8, 9}},
                                 {{200, 10, 11, 12}, {128, 13, 14, 15}, {127, 16, 17, 18}}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            dib_put_index(d, x, y, get_le32(px[y][x]));
    std::vector<uint8_t> file;
    ASSERT_TRUE(bmp_encode(d, file));
    // The file holds blue, green, red, alpha, bottom row first, behind a version 4 header
    // with the standard masks.
    ASSERT_EQ(file.size(), 14u + 108 + 24);
    EXPECT_EQ(get_le32(file.data() + 10), 14u + 108);
    EXPECT_EQ(get_le32(file.data() + 14 + 16), DIB_BI_BITFIELDS);
    EXPECT_EQ(get_le32(file.data() + 14 + 40), 0x00FF0000u);
    EXPECT_EQ(get_le32(file.data() + 14 + 44), 0x0000FF00u);
    EXPECT_EQ(get_le32(file.data() + 14 + 48), 0x000000FFu);
    EXPECT_EQ(get_le32(file.data() + 14 + 52), 0xFF000000u);
    const std::vector<uint8_t> pixels(file.begin() + 14 + 108, file.end());
    EXPECT_EQ(pixels, (std::vector<uint8_t>{10, 11, 12, 200, 13, 14, 15, 128, 16, 17, 18, 127,
                                            1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  0}));

    TempDir dir;
    const std::string path = dir.file("p32.bmp");
    ASSERT_TRUE(bmp_write(d, path));
    DibImage back;
    ASSERT_TRUE(bmp_read(back, path));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(dib_pixel(back, x, y), dib_pixel(d, x, y)) << x << "," << y;
    // With the alpha step (the picture-file loader's), alpha below the threshold becomes the
    // key.
    BmpKeyResult key;
    const DibImage keyed = decode(file, ALPHA_STEP, &key);
    ASSERT_EQ(key.transparent, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const bool clear = px[y][x][0] < 128;
            EXPECT_EQ(dib_pixel(keyed, x, y), clear ? colorref_of(key.key) : dib_pixel(d, x, y));
        }

    // No alpha at all: plain blue, green, red, spare behind a 40-byte header; never keyed.
    DibImage opaque;
    ASSERT_TRUE(dib_create(opaque, 1, 1, 32, nullptr));
    dib_put_index(opaque, 0, 0, get_le32(px[0][1]) & 0xFFFFFF00u);
    ASSERT_TRUE(bmp_encode(opaque, file));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.begin() + 18),
              (std::vector<uint8_t>{40, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{4, 5, 6, 0}));
    BmpKeyResult none;
    const DibImage plain = decode(file, ALPHA_STEP, &none);
    EXPECT_EQ(none.transparent, 0);
    EXPECT_EQ(dib_pixel(plain, 0, 0), rgb_colorref(6, 5, 4));
}

TEST(BmpWrite, EveryDepthReadsBackByteForByte)
{
    TempDir dir;
    for (int bpp : {1, 4, 8, 16, 24}) {
        DibImage d;
        ASSERT_TRUE(dib_create(d, 13, 5, bpp, nullptr));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                dib_put_index(d, x, y, uint32_t(x * 7 + y * 31 + x * y * 1021) & 0xFFFFFF);
        d.set_x_ppm(12);
        const std::string path = dir.file("p" + std::to_string(bpp) + ".bmp");
        ASSERT_TRUE(bmp_write(d, path));
        EXPECT_EQ(fs::file_size(path), std::uintmax_t(d.size) + 14);
        DibImage back;
        ASSERT_TRUE(bmp_read(back, path)) << bpp;
        EXPECT_EQ(back.packed, d.packed) << bpp;
        BmpKeyResult key;
        EXPECT_EQ(decode(modbmp_test::file_bytes(path), ALPHA_STEP, &key).packed, d.packed) << bpp;
        EXPECT_EQ(key.transparent, 0);
    }
    // The file header: bfOffBits behind the table.
    DibImage d;
    ASSERT_TRUE(dib_create(d, 2, 2, 8, nullptr));
    std::vector<uint8_t> file;
    ASSERT_TRUE(bmp_encode(d, file));
    EXPECT_EQ(get_le32(file.data() + 10), 14u + 40 + 1024);
    EXPECT_EQ(get_le32(file.data() + 2), uint32_t(file.size()));
}

TEST(BmpFiles, AWriteCutShortLeavesTheOldFile)
{
    TempDir dir;
    const std::string path = dir.file("pic.bmp");
    DibImage small, large;
    ASSERT_TRUE(dib_create(small, 2, 2, 24, nullptr));
    ASSERT_TRUE(dib_create(large, 200, 200, 24, nullptr));
    ASSERT_TRUE(bmp_write(small, path));
    const auto size_before = fs::file_size(path);
    // A process whose files may not grow past 4 KiB, as on a full disk: the large picture
    // cannot be written, and the small one must stay as it was.
    EXPECT_TRUE(in_fresh_process([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_FALSE(bmp_write(large, path)) << "the cut write was reported as success";
        EXPECT_EQ(fs::file_size(path), size_before);
        DibImage back;
        EXPECT_TRUE(bmp_read(back, path));
    }));
}

TEST(BmpFiles, FailuresLeaveNothing)
{
    TempDir dir;
    DibImage d;
    ASSERT_TRUE(dib_create(d, 2, 2, 24, nullptr));
    EXPECT_FALSE(bmp_write(d, dir.file("no/such/dir/x.bmp")));
    EXPECT_FALSE(bmp_write(DibImage{}, dir.file("empty.bmp")));
    EXPECT_FALSE(bmp_read(d, dir.file("missing.bmp")));
    EXPECT_TRUE(d.empty());
    ASSERT_TRUE(dib_create(d, 1, 1, 8, nullptr));
    EXPECT_FALSE(bmp_decode(std::vector<uint8_t>{'B', 'M', 1, 2, 3}, d, ALPHA_STEP, nullptr));
    EXPECT_TRUE(d.empty());
}

}  // namespace
