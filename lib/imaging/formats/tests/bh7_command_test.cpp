/*
 * Tests the commands that turn a complete bitmap file in memory into a BH7 record. Each input is
 * drawn into a picture and encoded by bmp_file, and the resulting block is compared byte for byte
 * with one that record puts together. In these cases a command returns the picture's height on
 * success and 0 on refusal, so the tests check both the number and the block.
 */
#include <gtest/gtest.h>

#include "imaging/formats/bh7_command.h"
#include "imaging/formats/bh7_format.h"
#include "imaging/codecs/bmp.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

// The expected record: seven lead-in bytes, the signature, both sides with the low byte first, the
// depth, the palette count, then `rest` with the palette and the rows.
Bytes record(int w, int h, int bpp, int count, const Bytes& rest)
{
    Bytes f = {0x1B,
               'u',
               'l',
               0,
               0,
               0,
               0,
               'B',
               'H',
               '7',
               uint8_t(w),
               uint8_t(w >> 8),
               uint8_t(h),
               uint8_t(h >> 8),
               uint8_t(bpp),
               uint8_t(count)};
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

// A bitmap file of a picture with the given table whose pixels are given top row first.
Bytes bmp_file(int w, int h, int bpp, const std::vector<BgrTriple>& table,
               const std::vector<uint32_t>& pixels)
{
    // A helper that returns a value can't use the ASSERT macros, which return from the function
    // without one, so failures here are reported with EXPECT and the function goes on.
    DibImage dib;
    EXPECT_TRUE(dib_alloc(dib, w, h, bpp, uint32_t(table.size())));
    for (size_t i = 0; i < table.size(); ++i)
        dib_set_palette_entry(dib, uint32_t(i), table[i]);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_put_index(dib, x, y, pixels[size_t(y * w + x)]);
    Bytes file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return file;
}

// The members run blue, green, red, so RED has its 255 last.
const BgrTriple BLACK{0, 0, 0}, WHITE{255, 255, 255}, RED{0, 0, 255}, BLUE{255, 0, 0};

TEST(Bh7Command, MonochromeMarksTheDarkerEntry)
{
    struct Case {
        const char* what;
        std::vector<BgrTriple> table;
        Bytes rows;
    };
    // With index 1 as ink the pixels read 1000 1111 1, hence 0x8F 0x80; with index 0 as ink they
    // read 0111 0000 0, hence 0x70 0x00. On equal brightness the command marks index 0, while
    // modbmp_ink_index chooses 1 for such a table.
    const std::vector<uint32_t> pixels = {1, 0, 0, 0, 1, 1, 1, 1, 1};  // 9 x 1
    for (const Case& c : {Case{"white, black", {WHITE, BLACK}, {0x8F, 0x80}},
                          Case{"black, white", {BLACK, WHITE}, {0x70, 0x00}},
                          Case{"equally bright: entry 0", {RED, BLUE}, {0x70, 0x00}}}) {
        EncodedBlock block;
        EXPECT_EQ(bmp_to_bh7_command(block, bmp_file(9, 1, 1, c.table, pixels)), 1) << c.what;
        EXPECT_EQ(block.data, record(9, 1, 1, 0, c.rows)) << c.what;
    }
    EncodedBlock block;
    EXPECT_EQ(bmp_to_bh7_command(block, bmp_file(2, 3, 1, {WHITE, BLACK}, {1, 0, 0, 1, 0, 0})), 3);
    EXPECT_EQ(block.data, record(2, 3, 1, 0, {0x80, 0x40, 0x00}));  // top row first
}

TEST(Bh7Command, FourAndEightBitRecords)
{
    EncodedBlock block;
    // The palette is stored red first, the reverse of BgrTriple. Pixels 2, 0, 1 fill the nibbles
    // of 0x20 0x10, and the last nibble is padding.
    EXPECT_EQ(bmp4_to_bh7_command(block, bmp_file(3, 1, 4, {RED, BLUE, WHITE}, {2, 0, 1})), 1);
    EXPECT_EQ(block.data, record(3, 1, 4, 3, {255, 0, 0, 0, 0, 255, 255, 255, 255, 0x20, 0x10}));

    // Sixteen entries or fewer: packed to 4 bits; more: one byte a pixel.
    EXPECT_EQ(bmp8_to_bh7_command(block, bmp_file(3, 2, 8, {RED, BLUE, WHITE}, {2, 0, 1, 1, 1, 0})),
              2);
    EXPECT_EQ(block.data,
              record(3, 2, 4, 3, {255, 0, 0, 0, 0, 255, 255, 255, 255, 0x20, 0x10, 0x11, 0x00}));
    // Seventeen is the smallest table that four bits cannot index. Pixel value 16 points at the
    // one blue entry, so a lost or shifted entry would show.
    std::vector<BgrTriple> seventeen(17, WHITE);
    seventeen[16] = BLUE;
    EXPECT_EQ(bmp8_to_bh7_command(block, bmp_file(2, 1, 8, seventeen, {16, 0})), 1);
    Bytes expected_palette;
    for (int i = 0; i < 16; ++i)
        expected_palette.insert(expected_palette.end(), {255, 255, 255});
    expected_palette.insert(expected_palette.end(), {0, 0, 255});
    expected_palette.insert(expected_palette.end(), {16, 0});
    EXPECT_EQ(block.data, record(2, 1, 8, 17, expected_palette));

    // Every record reads back as the picture it came from.
    DibImage back;
    // The block still holds the 17-entry record here, so blue and then white are expected.
    ASSERT_TRUE(bh7_decode(block.data, back));
    EXPECT_EQ(colours_of(back),
              (std::vector<ColorRef>{rgb_colorref(0, 0, 255), rgb_colorref(255, 255, 255)}));
}

TEST(Bh7Command, RefusesOtherDepthsAndBadFiles)
{
    const Bytes mono = bmp_file(4, 1, 1, {WHITE, BLACK}, {1, 0, 1, 0});
    const Bytes four = bmp_file(4, 1, 4, {WHITE, BLACK}, {1, 0, 1, 0});
    const Bytes eight = bmp_file(4, 1, 8, {WHITE, BLACK}, {1, 0, 1, 0});
    EncodedBlock block;
    EXPECT_EQ(bmp_to_bh7_command(block, four), 0);
    EXPECT_EQ(bmp4_to_bh7_command(block, eight), 0);
    ImgStatus why;
    EXPECT_EQ(bmp8_to_bh7_command(block, mono, &why), 0);
    EXPECT_EQ(why.message(), "the picture does not suit the operation: a picture of 1 bit, not "
                             "of 8 bits");
    EXPECT_TRUE(block.data.empty());
    // The reader's reason comes with a file it refuses.
    Bytes rows_missing = mono;
    // A 4 x 1 picture of 1 bit has a single row, padded to four bytes in a bitmap file. Removing
    // it and correcting the file size at offset 2 leaves a file whose stated length agrees but
    // whose pixels are gone.
    rows_missing.resize(rows_missing.size() - 4);
    put_le32(rows_missing.data() + 2, uint32_t(rows_missing.size()));
    why = {};
    EXPECT_EQ(bmp_to_bh7_command(block, rows_missing, &why), 0);
    EXPECT_FALSE(why);
    // WRONG_PICTURE would mean that the depth was refused; the reason must come from reading the
    // file instead.
    EXPECT_NE(why.error, ImgError::WRONG_PICTURE) << why;
    // The last of these files is one byte short and keeps its old size field, unlike the corrected
    // file above.
    for (const Bytes& bad : {Bytes{}, Bytes{'B', 'M'}, Bytes(mono.begin(), mono.end() - 1)}) {
        EXPECT_EQ(bmp_to_bh7_command(block, bad), 0);
        EXPECT_EQ(bmp4_to_bh7_command(block, bad), 0);
        EXPECT_EQ(bmp8_to_bh7_command(block, bad), 0);
        EXPECT_TRUE(block.data.empty());
    }
}

}  // namespace
