/*
 * Checks the BLH format: one-bit rows behind a 2-byte size header or a 7-byte long one. Encoded
 * bytes are compared with hand-worked ones, literal files are decoded, and files on disk then join
 * both directions. The mirror setting is not stored in the data: the encoder takes it from the
 * block's option, the decoder and the file writer as an argument, and both sides must be given the
 * same value.
 */
#include <gtest/gtest.h>

#include "imaging/formats/blh_format.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

Bytes encode(const DibImage& dib, int mirror = 0)
{
    EncodedBlock block;
    // The option must be set before the call, since the encoder reads it to decide on the bit
    // order.
    block.option = mirror;
    EXPECT_TRUE(blh_encode(dib, block));
    EXPECT_EQ(block.length, int32_t(block.data.size()));
    return block.data;
}

TEST(BlhFormat, EncodesRowsMostSignificantBitLeftmost)
{
    // Width 9: two bytes a row, the second byte holds only its top bit.
    const DibImage dib = mono({"#.#.#.#.#", "........#", "##......."});
    EncodedBlock block;
    ASSERT_TRUE(blh_encode(dib, block));
    // Width 9 puts pixel 8 in the top bit of each row's second byte: row 0 gives 0xAA, 0x80 and
    // row 1 gives 0x00, 0x80.
    EXPECT_EQ(block.data, (Bytes{9, 3, 0xAA, 0x80, 0x00, 0x80, 0xC0, 0x00}));
    EXPECT_EQ(block.row_bytes, 2);
    EXPECT_EQ(block.first_data() - block.header(), 2);
}

TEST(BlhFormat, ExactSizeRuleForBothHeaders)
{
    struct Case {
        int w, h;
    };
    // The sizes sit around the byte boundary and the one-byte limit of a side. Width 17 takes 3
    // bytes a row, so 17 by 255 needs 765 data bytes.
    for (Case c : {Case{1, 1}, Case{8, 3}, Case{9, 2}, Case{255, 1}, Case{17, 255}}) {
        const size_t data = size_t(c.h) * ((c.w + 7) / 8);
        for (int delta : {-1, 0, 1}) {
            Bytes shortf{uint8_t(c.w), uint8_t(c.h)};
            // The delta converts to size_t, where -1 wraps round, but the sum still comes out one
            // less because the data is at least one byte long.
            shortf.resize(2 + data + delta, 0);
            Bytes longf{0x1B, 'U', 'L', 3, 4, uint8_t(c.w), uint8_t(c.h)};
            longf.resize(7 + data + delta, 0);
            DibImage dib;
            EXPECT_EQ(bool(blh_decode(shortf, 0, dib)), delta == 0)
                << c.w << "x" << c.h << " short " << delta;
            EXPECT_EQ(bool(blh_decode(longf, 0, dib)), delta == 0)
                << c.w << "x" << c.h << " long " << delta;
            // Both decodes share this picture. For a wrong size both were refused, so it must
            // still be empty.
            EXPECT_EQ(dib.empty(), delta != 0);
        }
    }
}

TEST(BlhFormat, RefusesFilesShorterThanTheirHeaderAndEmptySides)
{
    // Covers each way to stop short of a header, then zero sides in both header forms. A zero side
    // needs no data, so those files have the exact size and must be refused for the side alone.
    const std::vector<Bytes> bad = {
        {},
        {5},
        {0x1B, 'U', 'L'},
        {0x1B, 'U', 'L', 0, 0, 1},
        {0, 1},
        {1, 0},
        {0, 0},
        {0x1B, 'U', 'L', 0, 0, 0, 1},
        {0x1B, 'U', 'L', 0, 0, 1, 0},
    };
    for (const Bytes& file : bad) {
        DibImage dib;
        EXPECT_FALSE(blh_decode(file, 0, dib)) << file.size();
        EXPECT_TRUE(dib.empty());
    }
}

TEST(BlhFormat, LongHeaderReadsLikeShortHeader)
{
    const Bytes rows = {0xF0, 0x80, 0x0F, 0x00, 0x55, 0x80};
    Bytes shortf = {9, 3};
    shortf.insert(shortf.end(), rows.begin(), rows.end());
    // The two bytes after the three-byte mark are a position. It is kept in the parsed header but
    // must not shift or change the picture.
    Bytes longf = {0x1B, 'U', 'L', 77, 200, 9, 3};
    longf.insert(longf.end(), rows.begin(), rows.end());
    DibImage a, b;
    ASSERT_TRUE(blh_decode(shortf, 0, a));
    ASSERT_TRUE(blh_decode(longf, 0, b));
    EXPECT_EQ(rows_of(a), rows_of(b));
    EXPECT_EQ(rows_of(a), (std::vector<std::string>{"####....#", "....####.", ".#.#.#.##"}));
    BlhBitmap parsed;
    ASSERT_TRUE(blh_parse(longf, parsed));
    EXPECT_TRUE(parsed.header.long_form);
    EXPECT_EQ(parsed.header.x, 77);
    EXPECT_EQ(parsed.header.y, 200);
}

// Paper is entry 0 and ink entry 1, so a set file bit stays a set picture bit. The five spare bits
// of 0xFF are cleared, which leaves 0xE0.
TEST(BlhFormat, ReadPictureIsWhiteBlackAndIgnoresBitsPastTheWidth)
{
    DibImage dib;
    ASSERT_TRUE(blh_decode(Bytes{3, 1, 0xFF}, 0, dib));
    EXPECT_EQ(dib.bpp(), 1);
    EXPECT_EQ(dib.colours, 2u);
    EXPECT_EQ(dib_palette_entry(dib, 0), (BgrTriple{255, 255, 255}));
    EXPECT_EQ(dib_palette_entry(dib, 1), (BgrTriple{0, 0, 0}));
    EXPECT_EQ(dib.x_ppm(), 2500);
    EXPECT_EQ(dib.y_ppm(), 2500);
    EXPECT_EQ(dib.row(0)[0], 0xE0);  // only the three pixels of the picture
}

TEST(BlhFormat, MirrorReversesTheBitsOfEveryByte)
{
    const DibImage dib = scatter(21, 7);
    const Bytes plain = encode(dib, 0);
    const Bytes mirrored = encode(dib, 1);
    ASSERT_EQ(plain.size(), mirrored.size());
    EXPECT_EQ(mirrored[0], plain[0]);
    EXPECT_EQ(mirrored[1], plain[1]);
    // Starts at 2 because the size header is never mirrored; only the data bytes are.
    for (size_t i = 2; i < plain.size(); ++i)
        EXPECT_EQ(mirrored[i], modbmp_reverse_bits(plain[i])) << i;

    // Reading a plain file with the mirror flag mirrors each group of 8 pixels.
    DibImage back;
    // 0xC0 reversed is 0x03 and 0x01 reversed is 0x80, so the ink lands on pixels 6, 7 and 8. The
    // bits turn round within each byte, and the bytes keep their places.
    ASSERT_TRUE(blh_decode(Bytes{16, 1, 0xC0, 0x01}, 1, back));
    EXPECT_EQ(rows_of(back), (std::vector<std::string>{"......###......."}));
    ASSERT_TRUE(blh_decode(mirrored, 1, back));
    EXPECT_EQ(rows_of(back), rows_of(dib));
}

// Each side is one header byte, so 255 is the largest and 256 must be refused rather than wrap to
// 0. The biggest picture takes 2 + 255 * 32 = 8162 bytes.
TEST(BlhFormat, EncoderRefusesWhatTheFormatCannotHold)
{
    DibImage wide, high, deep, empty;
    ASSERT_TRUE(dib_create(wide, 256, 1, 1, nullptr));
    ASSERT_TRUE(dib_create(high, 1, 256, 1, nullptr));
    ASSERT_TRUE(dib_create(deep, 8, 8, 4, nullptr));
    for (const DibImage* dib : {&wide, &high, &deep, &empty}) {
        EncodedBlock block;
        EXPECT_FALSE(blh_encode(*dib, block));
        EXPECT_TRUE(block.data.empty());
    }
    DibImage biggest;
    ASSERT_TRUE(dib_create(biggest, 255, 255, 1, nullptr));
    EXPECT_EQ(encode(biggest).size(), 8162u);
}

TEST(BlhFormat, InkIsTheDarkerEntryWhateverItsIndex)
{
    // A picture kept with the table black, white: index 0 is the ink.
    DibImage dib = mono({"#..#"});
    dib_set_palette_entry(dib, 0, BgrTriple{0, 0, 0});
    dib_set_palette_entry(dib, 1, BgrTriple{255, 255, 255});
    // With the table swapped, the two middle pixels are the black ones, giving bits 0110 and the
    // byte 0x60. Copying the index bits unchanged would give 0x90.
    EXPECT_EQ(encode(dib), (Bytes{4, 1, 0x60}));
}

TEST(BlhFormat, RoundTripsThroughFiles)
{
    TempDir dir;
    struct Case {
        int w, h, mirror;
    };
    for (Case c :
         {Case{1, 1, 0}, Case{8, 8, 0}, Case{9, 9, 1}, Case{255, 3, 0}, Case{13, 255, 1}}) {
        const DibImage dib = scatter(c.w, c.h, unsigned(c.w * 31 + c.h));
        const std::string path = dir.file("pic.blh");
        ASSERT_TRUE(blh_write(dib, path, c.mirror));
        EXPECT_EQ(file_bytes(path), encode(dib, c.mirror));
        DibImage back;
        // The file does not say whether it is mirrored, so the reader must be told the flag used
        // for writing.
        ASSERT_TRUE(blh_decode(file_bytes(path), c.mirror, back)) << c.w << "x" << c.h;
        EXPECT_EQ(rows_of(back), rows_of(dib));
    }
    // Each turn writes to the same name, so a single entry shows that no helper file stays beside
    // the result.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"pic.blh"}));
}

TEST(BlhFormat, FailedWritesReportFailure)
{
    TempDir dir;
    const DibImage dib = scatter(5, 5);
    EXPECT_FALSE(blh_write(dib, dir.file("missing/pic.blh"), 0));
    // A directory in the way: the write fails and leaves nothing behind.
    std::filesystem::create_directory(dir.file("taken.blh"));
    EXPECT_FALSE(blh_write(dib, dir.file("taken.blh"), 0));
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"taken.blh"}));
    // A failed encoding does not touch an existing file.
    put_file(dir.file("old.blh"), {1, 1, 0x80});
    DibImage deep;
    ASSERT_TRUE(dib_create(deep, 4, 4, 8, nullptr));
    EXPECT_FALSE(blh_write(deep, dir.file("old.blh"), 0));
    EXPECT_EQ(file_bytes(dir.file("old.blh")), (Bytes{1, 1, 0x80}));
}

}  // namespace
