/*
 * Tests the BH7 encoder, decoder, record builder and file writer. Expected files are put together
 * by hand with bh7_header and bh7_file, so the layout is checked independently of the encoder.
 * Decoding is tested on such bytes, including damaged ones, and the last test sends pictures of
 * every accepted depth through a file and back.
 */
#include <gtest/gtest.h>

#include "imaging/formats/bh7_format.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

// Sides take two bytes, low byte first: 300 is stored as 0x2C 0x01. The count has one byte, so 256
// becomes 0.
Bytes bh7_header(int w, int h, int bpp, int count)
{
    return {0x1B,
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
}

Bytes bh7_file(int w, int h, int bpp, int count, const Bytes& rest)
{
    Bytes f = bh7_header(w, h, bpp, count);
    f.insert(f.end(), rest.begin(), rest.end());
    return f;
}

// Every encoding made through this helper also checks that the block's length agrees with its
// bytes.
Bytes encode(const DibImage& dib)
{
    EncodedBlock block;
    EXPECT_TRUE(bh7_encode(dib, block));
    EXPECT_EQ(block.length, int32_t(block.data.size()));
    return block.data;
}

TEST(Bh7Format, EncodesHeaderPaletteAndUnpaddedRows)
{
    DibImage dib;
    ASSERT_TRUE(dib_alloc(dib, 3, 2, 4, 3));
    dib_set_palette_entry(dib, 0, BgrTriple{1, 2, 3});
    dib_set_palette_entry(dib, 1, BgrTriple{4, 5, 6});
    dib_set_palette_entry(dib, 2, BgrTriple{7, 8, 9});
    // Only three pixels are set; the others are expected as index 0. Row 0 is 1, 0, 2 and gives
    // 0x10 0x20; row 1 is 0, 2, 0 and gives 0x02 0x00.
    dib_put_index(dib, 0, 0, 1);
    dib_put_index(dib, 2, 0, 2);
    dib_put_index(dib, 1, 1, 2);
    EncodedBlock block;
    ASSERT_TRUE(bh7_encode(dib, block));
    EXPECT_EQ(block.data,
              bh7_file(3, 2, 4, 3, {3, 2, 1, 6, 5, 4, 9, 8, 7, 0x10, 0x20, 0x02, 0x00}));
    // Three pixels of 4 bits take 12 bits, so two bytes, without the padding to four bytes that a
    // DIB row has.
    EXPECT_EQ(block.row_bytes, 2);
    EXPECT_EQ(block.first_data() - block.header(), 16 + 9);
}

TEST(Bh7Format, RefusesBadFiles)
{
    // Most entries carry the number of bytes their header asks for, so that only the named defect
    // can cause the refusal. A 3 x 2 picture of 16 bits needs 12 bytes, and 11 and 13 lie on
    // either side. With 8 bits a count of 0 calls for 768 palette bytes, which "palette missing"
    // lacks. The huge sides would need 536862720 bytes of rows, against the 100 present.
    const std::vector<std::pair<const char*, Bytes>> bad = {
        {"empty", {}},
        {"short header",
         [] {
             Bytes f = bh7_header(1, 1, 16, 0);
             f.pop_back();
             return f;
         }()},
        {"signature",
         [] {
             Bytes f = bh7_file(1, 1, 16, 0, {0, 0});
             // Byte 9 is the '7' that ends the signature.
             f[9] = '8';
             return f;
         }()},
        {"depth 2", bh7_file(4, 1, 2, 0, {0})},
        {"depth 24", bh7_file(1, 1, 24, 0, {0, 0, 0})},
        {"depth 0", bh7_file(1, 1, 0, 0, {})},
        {"17 entries for 4 bits", bh7_file(1, 1, 4, 17, Bytes(3 * 17 + 1, 0))},
        {"zero width", bh7_file(0, 1, 8, 1, {0, 0, 0})},
        {"zero height", bh7_file(1, 0, 8, 1, {0, 0, 0})},
        {"one byte short", bh7_file(3, 2, 16, 0, Bytes(11, 0))},
        {"one byte over", bh7_file(3, 2, 16, 0, Bytes(13, 0))},
        {"palette missing", bh7_file(2, 1, 8, 0, {0, 0})},
        {"huge sides", bh7_file(0xFFFF, 0xFFFF, 1, 0, Bytes(100, 0))},
    };
    for (const auto& [what, file] : bad) {
        DibImage dib;
        EXPECT_FALSE(bh7_decode(file, dib)) << what;
        // A refused file must also leave the picture empty.
        EXPECT_TRUE(dib.empty()) << what;
    }
}

TEST(Bh7Format, LeadInAndPlacementAreNotChecked)
{
    Bytes file = bh7_file(2, 1, 1, 0, {0x40});
    // Bytes 0 to 6 are overwritten, and the signature from byte 7 on stays. The row 0x40 has its
    // first bit clear and its second set, which reads as white, then black.
    for (int i = 0; i < 7; ++i)
        file[size_t(i)] = uint8_t(0xA0 + i);
    DibImage dib;
    ASSERT_TRUE(bh7_decode(file, dib));
    EXPECT_EQ(dib_pixel(dib, 0, 0), rgb_colorref(255, 255, 255));
    EXPECT_EQ(dib_pixel(dib, 1, 0), rgb_colorref(0, 0, 0));
}

TEST(Bh7Format, PaletteCountZeroMeans256ForEightBits)
{
    DibImage dib;
    ASSERT_TRUE(dib_create(dib, 2, 1, 8, nullptr));
    ASSERT_EQ(dib.colours, 256u);
    dib_put_index(dib, 1, 0, 255);
    const Bytes file = encode(dib);
    // 256 does not fit the count byte and is stored as 0, yet all 768 palette bytes follow the
    // header.
    EXPECT_EQ(file[15], 0);
    EXPECT_EQ(file.size(), 16u + 768 + 2);
    DibImage back;
    ASSERT_TRUE(bh7_decode(file, back));
    EXPECT_EQ(back.colours, 256u);
    // In a DIB header 0 colours used means the full table of the depth, so it agrees with the 256
    // above.
    EXPECT_EQ(back.clr_used(), 0u);
    EXPECT_EQ(colours_of(back), colours_of(dib));
}

TEST(Bh7Format, FourBitFileWithoutEntriesReadsWithBlackTable)
{
    DibImage dib;
    // Unlike at 8 bits, a count of 0 here means that no palette bytes follow: the two bytes are
    // already the row. The indexes 1, 2 and 15 survive although all sixteen entries are black.
    ASSERT_TRUE(bh7_decode(bh7_file(3, 1, 4, 0, {0x12, 0xF0}), dib));
    EXPECT_EQ(dib.bpp(), 4);
    EXPECT_EQ(dib.colours, 16u);
    EXPECT_EQ(indexes_of(dib), (std::vector<uint32_t>{1, 2, 15}));
    EXPECT_EQ(colours_of(dib), (std::vector<ColorRef>{0, 0, 0}));
}

TEST(Bh7Format, ReadsEachDepth)
{
    struct Case {
        const char* what;
        Bytes file;
        int bpp;
        uint32_t colours;
        std::vector<ColorRef> pixels;
    };
    // In the 1-bit case each row of nine pixels takes two bytes: 0x80 0x80 marks pixels 0 and 8,
    // and 0x01 0x00 marks pixel 7. The 16-bit pixels are stored low byte first, so 0x00 0xF8 is
    // 0xF800, pure red.
    const std::vector<Case> cases = {
        {"1 bit",
         bh7_file(9, 2, 1, 0, {0x80, 0x80, 0x01, 0x00}),
         1,
         2,
         {0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF,
          0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF}},
        {"4 bits",
         bh7_file(3, 1, 4, 2, {10, 20, 30, 40, 50, 60, 0x01, 0x00}),
         4,
         2,
         {rgb_colorref(10, 20, 30), rgb_colorref(40, 50, 60), rgb_colorref(10, 20, 30)}},
        {"8 bits",
         bh7_file(1, 2, 8, 2, {1, 2, 3, 4, 5, 6, 1, 0}),
         8,
         2,
         {rgb_colorref(4, 5, 6), rgb_colorref(1, 2, 3)}},
        {"16 bits",
         bh7_file(2, 1, 16, 0, {0x00, 0xF8, 0x1F, 0x00}),
         16,
         65536,
         {rgb_colorref(255, 0, 0), rgb_colorref(0, 0, 255)}},
    };
    for (const Case& c : cases) {
        DibImage dib;
        ASSERT_TRUE(bh7_decode(c.file, dib)) << c.what;
        EXPECT_EQ(dib.bpp(), c.bpp) << c.what;
        EXPECT_EQ(dib.colours, c.colours) << c.what;
        EXPECT_EQ(colours_of(dib), c.pixels) << c.what;
        // At this depth the palette area holds three colour masks instead of entries: five bits of
        // red, six of green and five of blue.
        if (c.bpp == 16) {
            EXPECT_EQ(dib.compression(), DIB_BI_BITFIELDS);
            EXPECT_EQ(get_le32(dib.palette()), 0xF800u);
            EXPECT_EQ(get_le32(dib.palette() + 4), 0x07E0u);
            EXPECT_EQ(get_le32(dib.palette() + 8), 0x001Fu);
        }
    }
}

TEST(Bh7Format, EncoderRefusesDepthsTheFormatHasNot)
{
    for (int bpp : {24, 32}) {
        DibImage dib;
        ASSERT_TRUE(dib_alloc(dib, 2, 2, bpp, 0));
        EncodedBlock block;
        EXPECT_FALSE(bh7_encode(dib, block)) << bpp;
        EXPECT_TRUE(block.data.empty());
    }
    EncodedBlock block;
    // A picture without any pixels is refused as well.
    EXPECT_FALSE(bh7_encode(DibImage{}, block));
}

TEST(Bh7Format, OneBitRecordMarksTheDarkerEntry)
{
    DibImage dib = mono({"#.."});
    EXPECT_EQ(encode(dib), bh7_file(3, 1, 1, 0, {0x80}));
    // The pixels stay as they are and only the table is swapped. Index 0 is now the darker entry,
    // so the second and third pixels become ink: 0110 0000 is 0x60.
    dib_set_palette_entry(dib, 0, BgrTriple{0, 0, 0});
    dib_set_palette_entry(dib, 1, BgrTriple{255, 255, 255});
    EXPECT_EQ(encode(dib), bh7_file(3, 1, 1, 0, {0x60}));
}

TEST(Bh7Format, RecordBuilderChecksDepthAndPalette)
{
    struct Case {
        int w, h, bpp;
        size_t palette_bytes;
        int ok;
    };
    // Depths 1 and 16 take no palette. Depths 4 and 8 take whole entries of three bytes, up to 48
    // and 768 bytes, so 51, 771 and 4 fail. A side must be from 1 to 65535 to fit its two header
    // bytes.
    for (Case c : {Case{1, 1, 1, 0, 1}, Case{1, 1, 1, 3, 0}, Case{1, 1, 16, 3, 0},
                   Case{1, 1, 4, 48, 1}, Case{1, 1, 4, 51, 0}, Case{1, 1, 8, 768, 1},
                   Case{1, 1, 8, 771, 0}, Case{1, 1, 8, 4, 0}, Case{1, 1, 24, 0, 0},
                   Case{0, 1, 8, 0, 0}, Case{65535, 1, 1, 0, 1}, Case{65536, 1, 1, 0, 0}}) {
        EncodedBlock block;
        const Bytes palette(c.palette_bytes, 7);
        EXPECT_EQ(bool(bh7_begin_record(block, c.w, c.h, c.bpp, palette)), bool(c.ok))
            << c.w << "x" << c.h << " bpp " << c.bpp << " palette " << c.palette_bytes;
        if (c.ok) {
            EXPECT_EQ(block.data.size(),
                      16 + c.palette_bytes + bh7_row_bytes(c.w, c.bpp) * size_t(c.h));
            // For 768 bytes the quotient 256 is cut to 0, the stored form of a full table.
            EXPECT_EQ(block.data[15], uint8_t(c.palette_bytes / 3));
        } else {
            EXPECT_TRUE(block.data.empty());
        }
    }
}

TEST(Bh7Format, RoundTripsThroughFiles)
{
    TempDir dir;
    struct Case {
        int w, h, bpp;
        uint32_t entries;
    };
    for (Case c : {Case{9, 3, 1, 2}, Case{5, 3, 4, 16}, Case{5, 2, 4, 5}, Case{7, 2, 8, 256},
                   Case{3, 4, 8, 17}, Case{3, 2, 16, 0}}) {
        DibImage dib;
        ASSERT_TRUE(dib_alloc(dib, c.w, c.h, c.bpp, c.entries));
        // A 1-bit file has no palette, so an arbitrary table could not come back. That depth gets
        // white and black below, the table the decoder gives it.
        for (uint32_t i = 0; i < c.entries && c.bpp > 1; ++i)
            dib_set_palette_entry(dib, i,
                                  BgrTriple{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 7)});
        if (c.bpp == 1) {
            dib_set_palette_entry(dib, 0, BgrTriple{255, 255, 255});
            dib_set_palette_entry(dib, 1, BgrTriple{0, 0, 0});
        }
        // The fixed start value makes every run draw the same pixels.
        unsigned s = 5;
        // Indexes must stay inside the table: a picture with 5 entries gets values 0 to 4. A
        // 16-bit picture has no table, and its pixels may take any 16-bit value.
        const uint32_t range = c.bpp == 16 ? 65536 : std::max<uint32_t>(c.entries, 2);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                s = s * 1103515245u + 12345u;
                // The low bits of such a generator repeat after very few steps, so the value is
                // taken from higher up.
                dib_put_index(dib, x, y, (s >> 8) % range);
            }
        const std::string path = dir.file("pic.bh7");
        ASSERT_TRUE(bh7_write(dib, path));
        const Bytes file = file_bytes(path);
        EXPECT_EQ(file, encode(dib));
        // A 5 x 3 picture of 4 bits with 16 entries gives 16 + 48 + 3 * 3 = 73 bytes. The palette
        // term is 0 for depths 1 and 16.
        EXPECT_EQ(file.size(), 16 + 3 * (c.bpp == 4 || c.bpp == 8 ? c.entries : 0) +
                                   size_t(c.h) * ((size_t(c.w) * size_t(c.bpp) + 7) / 8));
        DibImage back;
        ASSERT_TRUE(bh7_decode(file, back)) << c.w << "x" << c.h << " bpp " << c.bpp;
        EXPECT_EQ(back.bpp(), c.bpp);
        EXPECT_EQ(back.colours, dib.colours);
        EXPECT_EQ(indexes_of(back), indexes_of(dib));
        EXPECT_EQ(colours_of(back), colours_of(dib));
    }
    // The test never creates the directory "no", so the file can't be opened and the write must
    // report failure.
    EXPECT_FALSE(bh7_write(mono({"#"}), dir.file("no/dir.bh7")));
}

}  // namespace
