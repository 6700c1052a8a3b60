/*
 * Checks the BLV format, which has the size headers of BLH but stores the picture in bands of
 * eight rows, one byte a column. Literal bytes fix the bit order, a size sweep fixes the exact
 * file length, and pictures are then written, read back and compared row by row.
 */
#include <gtest/gtest.h>

#include "imaging/formats/blv_format.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

Bytes encode(const DibImage& dib)
{
    EncodedBlock block;
    EXPECT_TRUE(blv_encode(dib, block));
    EXPECT_EQ(block.length, int32_t(block.data.size()));
    return block.data;
}

TEST(BlvFormat, EncodesColumnsOfEightRowsTopRowInBitZero)
{
    // Height 9: two bands, the second with only bit 0 used.
    const DibImage dib = mono({"#..", ".#.", "..#", "...", "...", "...", "...", "#..", ".##"});
    EncodedBlock block;
    ASSERT_TRUE(blv_encode(dib, block));
    // Band by band, left to right. Column 0 has ink in rows 0 and 7, so 0x01 + 0x80 = 0x81; row 8
    // starts the second band and gives 0x00, 0x01, 0x01.
    EXPECT_EQ(block.data, (Bytes{3, 9, 0x81, 0x02, 0x04, 0x00, 0x01, 0x01}));
    EXPECT_EQ(block.row_bytes, 2);  // the band count
    DibImage back;
    ASSERT_TRUE(blv_decode(block.data, back));
    EXPECT_EQ(rows_of(back), rows_of(dib));
}

TEST(BlvFormat, ExactSizeRuleForBothHeaders)
{
    struct Case {
        int w, h;
    };
    for (Case c : {Case{1, 1}, Case{3, 8}, Case{2, 9}, Case{255, 1}, Case{1, 255}}) {
        // The height is rounded up to whole bands, not the width: 2 by 9 needs 2 * 2 = 4 bytes,
        // and 1 by 255 needs 32.
        const size_t data = size_t(c.w) * ((c.h + 7) / 8);
        for (int delta : {-1, 0, 1}) {
            Bytes shortf{uint8_t(c.w), uint8_t(c.h)};
            shortf.resize(2 + data + delta, 0);
            Bytes longf{0x1B, 'U', 'L', 9, 9, uint8_t(c.w), uint8_t(c.h)};
            longf.resize(7 + data + delta, 0);
            DibImage dib;
            EXPECT_EQ(bool(blv_decode(shortf, dib)), delta == 0)
                << c.w << "x" << c.h << " short " << delta;
            EXPECT_EQ(bool(blv_decode(longf, dib)), delta == 0)
                << c.w << "x" << c.h << " long " << delta;
        }
    }
    for (const Bytes& file :
         std::vector<Bytes>{{}, {1}, {0, 1}, {1, 0}, {0x1B, 'U', 'L', 0, 0, 1}}) {
        DibImage dib;
        EXPECT_FALSE(blv_decode(file, dib)) << file.size();
        EXPECT_TRUE(dib.empty());
    }
}

TEST(BlvFormat, LongHeaderReadsLikeShortHeader)
{
    DibImage a, b;
    // 0x05 puts ink in rows 0 and 2 of the first column, 0x02 in row 1 of the second.
    ASSERT_TRUE(blv_decode(Bytes{2, 3, 0x05, 0x02}, a));
    ASSERT_TRUE(blv_decode(Bytes{0x1B, 'U', 'L', 1, 2, 2, 3, 0x05, 0x02}, b));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"#.", ".#", "#."}));
    EXPECT_EQ(rows_of(b), rows_of(a));
}

// Each side must fit its one header byte, so 256 is one too many, and only one-bit pictures can be
// held. A refusal must leave no bytes that a caller could write out.
TEST(BlvFormat, EncoderRefusesWhatTheFormatCannotHold)
{
    DibImage wide, high, deep;
    ASSERT_TRUE(dib_create(wide, 256, 1, 1, nullptr));
    ASSERT_TRUE(dib_create(high, 1, 256, 1, nullptr));
    ASSERT_TRUE(dib_create(deep, 8, 8, 24, nullptr));
    for (const DibImage* dib : {&wide, &high, &deep}) {
        EncodedBlock block;
        EXPECT_FALSE(blv_encode(*dib, block));
        EXPECT_TRUE(block.data.empty());
    }
}

TEST(BlvFormat, RoundTripsThroughFiles)
{
    TempDir dir;
    struct Case {
        int w, h;
    };
    // The heights fall on and just past a band edge: 8 fills one band, 9 and 17 leave a last band
    // with a single used row.
    for (Case c : {Case{1, 1}, Case{7, 8}, Case{9, 9}, Case{255, 17}, Case{3, 255}}) {
        const DibImage dib = scatter(c.w, c.h, unsigned(c.w + 7 * c.h));
        const std::string path = dir.file("pic.blv");
        ASSERT_TRUE(blv_write(dib, path));
        EXPECT_EQ(file_bytes(path), encode(dib));
        DibImage back;
        ASSERT_TRUE(blv_decode(file_bytes(path), back)) << c.w << "x" << c.h;
        EXPECT_EQ(rows_of(back), rows_of(dib));
    }
    // The writer does not create folders on the way; it reports the failure.
    EXPECT_FALSE(blv_write(scatter(4, 4), dir.file("no/such/dir.blv")));
}

}  // namespace
