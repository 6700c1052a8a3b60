/*
 * Checks the picture record itself: how its block is laid out, allocated, copied, cropped and read
 * back, together with the byte helpers and the image list. The block holds header, table and rows
 * in one piece, and the offsets kept beside it must follow from the header, so many tests compare
 * whole blocks or recompute the offsets. Pixel coordinates count from the top while storage rows
 * count from the bottom, which matters wherever a test uses both.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>

#include "imaging/picture/byteio.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/dib_alloc.h"
#include "modbmp_test_support.h"

namespace {

DibImage make(int w, int h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    return d;
}

TEST(ByteHelpers, ReadWriteLittleEndianByCount)
{
    // n -> bytes taken: 1 for n <= 1, 2, 3, 4, and 3 again for 5 or more.
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    struct Case {
        int n;
        uint32_t value;
        int advance;
    };
    for (Case c :
         {Case{-1, 1, 1}, Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 0x0201, 2}, Case{3, 0x030201, 3},
          Case{4, 0x04030201, 4}, Case{5, 0x030201, 3}, Case{9, 0x030201, 3}}) {
        const uint8_t* cur = bytes;
        EXPECT_EQ(read_le(cur, c.n), c.value) << "n=" << c.n;
        EXPECT_EQ(cur - bytes, c.advance) << "n=" << c.n;

        // Writing stores exactly those bytes, low byte first, and nothing behind them.
        uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        uint8_t* w = out;
        write_le(w, 0x04030201, c.n);
        EXPECT_EQ(w - out, c.advance) << "n=" << c.n;
        // The value written spells 1, 2, 3, 4 in memory, so the input array doubles as the
        // expected output. An untouched 0xAA behind it shows that the write stopped in time.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(out[i], i < c.advance ? bytes[i] : 0xAA) << "n=" << c.n << " i=" << i;
    }

    // Values in a row: each call goes on where the last one stopped.
    uint8_t row[9] = {};
    uint8_t* w = row;
    write_le(w, 0xAB, 1);
    // A count of 5 takes three bytes and a count of 0 takes one, so the four calls fill 1 + 3 + 4
    // + 1 = 9 bytes, the whole array. The reads below fetch the same bytes with counts 3 and 1.
    write_le(w, 0x123456, 5);
    write_le(w, 0x89ABCDEF, 4);
    write_le(w, 0xFFFF, 0);
    const uint8_t* r = row;
    EXPECT_EQ(read_le(r, 1), 0xABu);
    EXPECT_EQ(read_le(r, 3), 0x123456u);
    EXPECT_EQ(read_le(r, 4), 0x89ABCDEFu);
    EXPECT_EQ(read_le(r, 1), 0xFFu);
    EXPECT_EQ(r, row + 9);

    EXPECT_EQ(u24_of(0x12345678u), 0x345678u);
}

TEST(DefaultPalette, Landmarks)
{
    // An entry holds red, green, blue in that order, the reverse of BgrTriple. Several cases sit
    // where one run of colours meets the next: 224 is still a red and 225 already a green.
    const auto& p = default_palette();
    struct Case {
        int i;
        uint8_t r, g, b;
    };
    for (Case c :
         {Case{0, 0, 0, 0}, Case{1, 0, 0, 255}, Case{7, 255, 255, 255}, Case{14, 2, 128, 255},
          Case{15, 170, 170, 170}, Case{16, 255, 153, 51}, Case{214, 0, 0, 51},
          Case{215, 238, 0, 0}, Case{224, 17, 0, 0}, Case{225, 0, 238, 0}, Case{235, 0, 0, 238},
          Case{245, 238, 238, 238}, Case{254, 17, 17, 17}, Case{255, 0, 0, 0}}) {
        EXPECT_EQ(p[c.i][0], c.r) << c.i;
        EXPECT_EQ(p[c.i][1], c.g) << c.i;
        EXPECT_EQ(p[c.i][2], c.b) << c.i;
    }
}

TEST(DibCreate, DefaultTablesAndHeaders)
{
    // Rows are padded to a multiple of 4 bytes, so 10 pixels at 1 bit need 2 bytes and take 4. The
    // size adds up the 40-byte header, 2 table entries of 4 bytes and 3 rows of 4.
    DibImage d1 = make(10, 3, 1);
    EXPECT_EQ(d1.colours, 2u);
    EXPECT_EQ(dib_palette_entry(d1, 0), (BgrTriple{255, 255, 255}));
    EXPECT_EQ(dib_palette_entry(d1, 1), (BgrTriple{0, 0, 0}));
    EXPECT_EQ(d1.stride, 4);
    EXPECT_EQ(d1.size, 40 + 8 + 12);

    DibImage d8 = make(5, 2, 8);
    EXPECT_EQ(d8.colours, 256u);
    EXPECT_EQ(d8.clr_used(), 256u);
    EXPECT_EQ(dib_palette_entry(d8, 1), (BgrTriple{255, 0, 0}));  // blue
    EXPECT_EQ(d8.stride, 8);

    DibImage d4 = make(3, 1, 4);
    EXPECT_EQ(d4.colours, 16u);
    EXPECT_EQ(dib_palette_entry(d4, 15), (BgrTriple{170, 170, 170}));

    // The three masks stand where a table would be and take 12 bytes, which moves the pixels from
    // 40 to 52. They do not count as colours: that number comes from the depth.
    DibImage d16 = make(3, 2, 16);
    EXPECT_EQ(d16.compression(), DIB_BI_BITFIELDS);
    EXPECT_EQ(d16.colours, 65536u);
    EXPECT_EQ(get_le32(d16.palette()), 0xF800u);
    EXPECT_EQ(get_le32(d16.palette() + 4), 0x07E0u);
    EXPECT_EQ(get_le32(d16.palette() + 8), 0x001Fu);
    EXPECT_EQ(d16.bits_offset, 52u);

    DibImage d24 = make(3, 2, 24);
    EXPECT_EQ(d24.colours, 16777216u);
    EXPECT_EQ(d24.stride, 12);
    EXPECT_EQ(d24.size_image(), 24u);
    EXPECT_EQ(d24.x_ppm(), 2500);

    // A model supplies depth and table.
    dib_set_palette_entry(d4, 0, BgrTriple{1, 2, 3});
    DibImage m;
    // Depth 0 asks for the model's depth; the entry changed just above proves that the table is
    // the model's and not the default one.
    ASSERT_TRUE(dib_create(m, 7, 7, 0, &d4));
    EXPECT_EQ(m.bpp(), 4);
    EXPECT_EQ(dib_palette_entry(m, 0), (BgrTriple{1, 2, 3}));

    // Sizes out of bounds are refused and leave the record empty.
    DibImage bad = make(2, 2, 8);
    // The record starts with a valid picture, so a refusal must also empty what was there. The
    // fourth case would need 20000 * 3 * 20000 = 1.2 billion bytes of rows, and the last has a
    // depth of 2 bits, which is not supported.
    for (auto [w, h, bpp] :
         {std::tuple{0, 1, 8}, {1, -1, 8}, {40000, 1, 8}, {20000, 20000, 24}, {1, 1, 2}}) {
        EXPECT_FALSE(dib_create(bad, w, h, bpp, nullptr));
        EXPECT_TRUE(bad.empty());
    }
}

TEST(DibAlloc, RecordAgreesWithItsHeader)
{
    // The record's offsets are set as the block is made; reading them back from the header
    // gives the same, for every depth, table size and way of making the block. What a list's
    // bound counts for such a picture is its block.
    using Alloc = ImgStatus (*)(DibImage&, int32_t, int32_t, int, uint32_t);
    for (Alloc alloc : {Alloc(dib_alloc), Alloc(dib_alloc_uninit), Alloc(dib_alloc_rows_unset)})
        for (int bpp : {1, 4, 8, 16, 24, 32})
            for (int w : {1, 3, 301})
                for (uint32_t entries : {0u, 1u, 3u, 16u, 300u}) {
                    DibImage d;
                    ASSERT_TRUE(alloc(d, w, 5, bpp, entries));
                    DibImage read = d;
                    // At 8 bits, 300 entries are more than an index can reach, and
                    // dib_set_pointers refuses a count above 256. The allocation must therefore
                    // have written a count that passes here.
                    ASSERT_TRUE(dib_set_pointers(read));
                    const auto fields = [](const DibImage& x) {
                        return std::tuple{x.palette_offset, x.bits_offset, x.colours, x.stride,
                                          x.size};
                    };
                    EXPECT_EQ(fields(d), fields(read)) << bpp << " bits, " << w << ", " << entries;
                    EXPECT_EQ(std::size_t(d.size), d.packed.size());
                    EXPECT_EQ(dib_block_bytes(w, 5, bpp, entries), d.packed.size())
                        << bpp << " bits, " << w << ", " << entries;
                }
}

TEST(DibAllocUninit, GivesACleanPictureOnceEveryPixelByteIsWritten)
{
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (int w : {1, 3, 5, 13, 301})
            for (uint32_t entries : {0u, 3u}) {
                DibImage clean;
                ASSERT_TRUE(dib_alloc(clean, w, 7, bpp, entries));
                modbmp_test::dirty_heap(clean.packed.size());
                DibImage d;
                ASSERT_TRUE(dib_alloc_uninit(d, w, 7, bpp, entries));
                // The loop below writes whole pixel bytes and nothing else: for 13 pixels at 1 bit
                // that is 13 / 8 = 1 byte of the row's 4. The byte with the other 5 pixels and the
                // padding must be clear from the start.
                EXPECT_EQ(modbmp_test::nonzero_row_tails(d), 0u) << bpp << " bits, " << w;
                // What a decoder does: it writes every whole pixel byte (zero, here).
                for (int r = 0; r < d.height(); ++r)
                    std::memset(d.storage_row(r), 0, std::size_t(w) * std::size_t(bpp) / 8);
                EXPECT_EQ(d.packed, clean.packed) << bpp << " bits, " << w << ", " << entries;
                EXPECT_EQ(d.bits_offset, clean.bits_offset);
                EXPECT_EQ(d.colours, clean.colours);
            }
    DibImage d;
    // A zero size or an unknown depth is WRONG_PICTURE, while a side past the limit is TOO_LARGE,
    // so a caller can tell the two apart.
    EXPECT_EQ(dib_alloc_uninit(d, 0, 5, 24, 0).error, ImgError::WRONG_PICTURE);
    EXPECT_EQ(dib_alloc_uninit(d, 5, 5, 7, 0).error, ImgError::WRONG_PICTURE);
    EXPECT_EQ(dib_alloc_uninit(d, DIB_MAX_DIMENSION + 1, 5, 24, 0).error, ImgError::TOO_LARGE);
    EXPECT_TRUE(d.empty());
}

TEST(DibAllocRowsUnset, RowsClearedAsTheyAreWrittenGiveACleanPicture)
{
    for (int bpp : {1, 4, 8, 16, 24, 32})
        for (int w : {1, 3, 5, 13, 301})
            for (uint32_t entries : {0u, 3u}) {
                DibImage clean;
                ASSERT_TRUE(dib_alloc(clean, w, 7, bpp, entries));
                DibImage d;
                ASSERT_TRUE(dib_alloc_rows_unset(d, w, 7, bpp, entries));
                ASSERT_EQ(d.packed.size(), clean.packed.size());
                // Header and table must be complete on return. The rows are not set yet, so the
                // comparison stops where they begin.
                EXPECT_EQ(0, std::memcmp(d.header(), clean.header(), clean.bits_offset));
                // A decoder's order: the top row (the last stored) first, in uneven batches;
                // a clear reaches the tails of its own rows and nothing else.
                const std::size_t used = std::size_t(w) * std::size_t(bpp) / 8;
                // Gives the unset rows a known value, so that a clear reaching too far can be
                // seen.
                std::memset(d.bits(), 0xAA, std::size_t(d.stride) * 7);
                int done = 0;
                // The batches add up to the 7 rows: storage rows 6 and 5, then 4, then 3 to 1,
                // then 0. The clear is given the lowest row of a batch and the number of rows.
                for (int n : {2, 1, 3, 1}) {
                    for (int r = 7 - done - n; r < 7 - done; ++r)
                        std::memset(d.storage_row(r), 0, used);
                    dib_clear_row_tails(d, 7 - done - n, n);
                    done += n;
                    // Looks at the whole picture after each batch: finished rows have zero tails
                    // and the rest still hold 0xAA. For 13 pixels at 1 bit the tail starts at byte
                    // 1, so a partly used byte is cleared whole.
                    for (int r = 0; r < 7; ++r)
                        for (std::size_t i = used; i < std::size_t(d.stride); ++i)
                            ASSERT_EQ(d.storage_row(r)[i], r >= 7 - done ? 0 : 0xAA)
                                << bpp << " bits, " << w << ", row " << r << ", byte " << i;
                }
                EXPECT_EQ(d.packed, clean.packed) << bpp << " bits, " << w << ", " << entries;
                EXPECT_EQ(d.bits_offset, clean.bits_offset);
            }
    DibImage d;
    EXPECT_EQ(dib_alloc_rows_unset(d, 5, 0, 24, 0).error, ImgError::WRONG_PICTURE);
    EXPECT_EQ(dib_alloc_rows_unset(d, 5, DIB_MAX_DIMENSION + 1, 8, 0).error, ImgError::TOO_LARGE);
    EXPECT_TRUE(d.empty());
}

TEST(DibPixel, ReadAndWriteEachDepth)
{
    for (int bpp : {1, 4, 8, 16, 24}) {
        DibImage d = make(9, 5, bpp);
        // Setting a colour that a small table lacks writes nothing, and the 1-bit table has just
        // white and black, so red cannot be used there.
        const ColorRef c = bpp == 1 ? rgb_colorref(0, 0, 0) : rgb_colorref(255, 0, 0);
        dib_set_pixel(d, 8, 4, c);
        dib_set_pixel(d, 0, 0, c);
        EXPECT_EQ(dib_pixel(d, 8, 4), c) << bpp;
        EXPECT_EQ(dib_pixel(d, 0, 0), c) << bpp;
        EXPECT_NE(dib_pixel(d, 1, 0), c) << bpp;
        // y counts from the top: (0, 0) lies in the last storage row.
        EXPECT_NE(d.storage_row(4)[0] | d.storage_row(4)[1] | d.storage_row(4)[2], 0) << bpp;
        // Negative or too large coordinates change nothing and read 0.
        const DibBlock before = d.packed;
        for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {9, 0}, {0, 5}, {-8, -8}}) {
            dib_set_pixel(d, x, y, c);
            EXPECT_EQ(dib_pixel(d, x, y), 0u);
        }
        EXPECT_EQ(d.packed, before) << bpp;
    }
    // 16-bit values expand as RGB565.
    DibImage d = make(2, 1, 16);
    dib_put_index(d, 0, 0, 0xF800);
    dib_put_index(d, 1, 0, 0x07E0);
    // A ColorRef keeps red in its low byte, whereas RGB565 has it in the top five bits.
    EXPECT_EQ(dib_pixel(d, 0, 0), 0x000000FFu);
    EXPECT_EQ(dib_pixel(d, 1, 0), 0x0000FF00u);
    // A colour missing from a 4-bit table writes nothing.
    DibImage d4 = make(2, 1, 4);
    dib_set_pixel(d4, 0, 0, rgb_colorref(1, 2, 3));
    EXPECT_EQ(dib_get_index(d4, 0, 0), 0u);
}

TEST(DibCrop, OneBitRealignsAndClearsSpareBits)
{
    DibImage d = make(20, 2, 1);
    // A pattern with period 3 does not line up with bytes of 8 bits, so a crop that is one or two
    // bits off gives a different row.
    for (int x = 0; x < 20; ++x)
        dib_put_index(d, x, 0, (x % 3) == 0);
    for (int x = 0; x < 20; ++x)
        dib_put_index(d, x, 1, 1);
    DibImage c;
    // Both corners belong to the rectangle, so columns 3 to 14 are 12 pixels. Column 3 is not on a
    // byte boundary: the first result byte joins bits 3 to 10 from two source bytes.
    ASSERT_TRUE(dib_crop(d, c, 3, 0, 14, 1));
    EXPECT_EQ(c.width(), 12);
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(dib_get_index(c, x, 0), uint32_t(((x + 3) % 3) == 0)) << x;
    // Row 1 is all ones: 12 bits set, the spare 4 bits of the second byte and the padding clear.
    EXPECT_EQ(c.row(1)[0], 0xFF);
    EXPECT_EQ(c.row(1)[1], 0xF0);
    EXPECT_EQ(c.row(1)[2], 0x00);
}

TEST(DibCrop, EachDepthKeepsPixelsAndTable)
{
    for (int bpp : {4, 8, 16, 24}) {
        DibImage d = make(7, 6, bpp);
        // Numbering the pixels row by row reveals a shifted column or row. At 4 bits the number is
        // cut to what an index can hold.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 7; ++x)
                dib_put_index(d, x, y, uint32_t(x + 7 * y) & (bpp == 4 ? 15 : 0xFF));
        DibImage c;
        ASSERT_TRUE(dib_crop(d, c, 1, 2, 5, 4));
        EXPECT_EQ(c.width(), 5);
        EXPECT_EQ(c.height(), 3);
        EXPECT_EQ(c.colours, d.colours);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(dib_get_index(c, x, y), dib_get_index(d, x + 1, y + 2)) << bpp;
    }
}

TEST(DibCrop, OntoItselfGivesWhatACopyGivesWithinItsBlock)
{
    struct Box {
        int x0, y0, x1, y1;
    };
    // The boxes make old and new rows overlap in different ways: an inner part, the top row alone
    // (which is stored last), the bottom right pixel, a strip of full height and the whole
    // picture.
    for (int bpp : {8, 16, 24, 32})
        for (Box b : {Box{1, 2, 5, 4}, Box{0, 0, 12, 0}, Box{12, 8, 12, 8}, Box{3, 0, 9, 8},
                      Box{0, 0, 12, 8}}) {
            DibImage d = make(13, 9, bpp);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    dib_put_index(d, x, y, uint32_t(x * 29 + y * 7 + 1) & 0xFF);
            DibImage copy;
            // The separate copy has to come first, since the crop onto itself overwrites the
            // source.
            ASSERT_TRUE(dib_crop(d, copy, b.x0, b.y0, b.x1, b.y1));
            const uint8_t* block = d.packed.data();
            ASSERT_TRUE(dib_crop(d, d, b.x0, b.y0, b.x1, b.y1));
            EXPECT_EQ(d.packed, copy.packed) << bpp << " " << b.x0 << "," << b.y0;
            EXPECT_EQ(d.stride, copy.stride);
            EXPECT_EQ(d.packed.data(), block);
        }
}

TEST(DibCrop, InvalidRectangleGivesDuplicate)
{
    DibImage d = make(6, 4, 8);
    dib_put_index(d, 2, 2, 9);
    struct Case {
        int x0, y0, x1, y1;
    };
    // The last valid corner of a 6 x 4 picture is (5, 3), so x1 = 6 and y1 = 4 are each one too
    // far. The call still succeeds and gives the whole picture, so its result does not tell a
    // caller that nothing was cut.
    for (Case c : {Case{3, 0, 2, 3}, Case{-1, 0, 3, 3}, Case{0, 0, 6, 3}, Case{0, 2, 5, 1},
                   Case{0, 0, 5, 4}}) {
        DibImage out;
        EXPECT_TRUE(dib_crop(d, out, c.x0, c.y0, c.x1, c.y1));
        EXPECT_EQ(out.packed, d.packed);
    }
}

TEST(DibCropInPlace, ClampsAndKeepsWholePicture)
{
    DibImage d = make(12, 8, 24);
    dib_set_pixel(d, 2, 3, rgb_colorref(9, 8, 7));
    const DibBlock before = d.packed;
    EXPECT_TRUE(dib_crop_in_place(d, 0, 0, 11, 7));
    EXPECT_EQ(d.packed, before);
    // Unlike dib_crop, this call limits a corner that lies outside: 10000 becomes 11 and 7, which
    // leaves 11 - 2 + 1 = 10 columns and 7 - 3 + 1 = 5 rows.
    EXPECT_TRUE(dib_crop_in_place(d, 2, 3, 10000, 10000));
    EXPECT_EQ(d.width(), 10);
    EXPECT_EQ(d.height(), 5);
    EXPECT_EQ(dib_pixel(d, 0, 0), rgb_colorref(9, 8, 7));
}

TEST(DibDuplicate, RecomputesEverythingFromTheBlock)
{
    DibImage d = make(6, 4, 4);
    dib_put_index(d, 5, 3, 7);
    DibImage raw;  // only the block, as a picture taken out of a settings record
    raw.packed = d.packed;
    DibImage out;
    // Nothing but the block was filled in, so the offsets, stride and size of the copy must come
    // from the header inside it.
    ASSERT_TRUE(dib_duplicate(raw, out));
    EXPECT_EQ(out.packed, d.packed);
    EXPECT_EQ(out.bits_offset, d.bits_offset);
    EXPECT_EQ(out.stride, d.stride);
    EXPECT_EQ(out.size, d.size);
    EXPECT_EQ(out.colours, 16u);
    EXPECT_EQ(dib_get_index(out, 5, 3), 7u);
    // The target still holds the picture from above; a failed copy must empty it rather than leave
    // the old one.
    ASSERT_FALSE(dib_duplicate(DibImage{}, out));
    EXPECT_TRUE(out.empty());
}

TEST(DibDuplicate, IntoAPictureWithRoomTakesItsBlock)
{
    DibImage src = make(9, 5, 24), dst = make(9, 5, 24), big = make(40, 40, 24);
    dib_set_pixel(src, 8, 4, rgb_colorref(1, 2, 3));
    // Both pictures have the same size, so the copy fits the block that is already there. The
    // address is noted before the call to show that it stays.
    const uint8_t* block = dst.packed.data();
    ASSERT_TRUE(dib_duplicate(src, dst));
    EXPECT_EQ(dst.packed, src.packed);
    EXPECT_EQ(dst.packed.data(), block);
    // A block more than twice the copy's size is not held on to.
    ASSERT_TRUE(dib_duplicate(src, big));
    EXPECT_EQ(big.packed, src.packed);
    // The old rows took 40 * 120 = 4800 bytes against 5 * 28 = 140 for the copy, so keeping that
    // block would hold far more memory than the picture needs.
    EXPECT_LT(big.packed.capacity(), 2 * src.packed.size());
    EXPECT_EQ(big.stride, src.stride);
}

TEST(DibClear, ZeroesPixelsOnly)
{
    for (int bpp : {1, 8, 16, 24}) {
        DibImage d = make(5, 3, bpp);
        std::fill(d.bits(), d.bits() + d.size_image(), 0x5A);
        // Everything before bits_offset is header and table or masks, and a clear must not touch
        // it.
        const std::vector<uint8_t> head(d.packed.begin(), d.packed.begin() + d.bits_offset);
        dib_clear(d);
        EXPECT_EQ(std::vector<uint8_t>(d.packed.begin(), d.packed.begin() + d.bits_offset), head);
        EXPECT_EQ(std::count(d.bits(), d.bits() + d.size_image(), 0),
                  std::ptrdiff_t(d.size_image()));
    }
    DibImage none;
    dib_clear(none);
    EXPECT_TRUE(none.empty());
}

TEST(DibSetPointers, LocatesTableBehindLongHeaderAndRefusesBadFields)
{
    // A 124-byte header with an 8-bit picture of 2 table entries.
    DibImage d;
    // The parts are 124 bytes of header, 2 rows of 4 bytes (3 pixels, padded) and 2 table entries
    // of 4 bytes, 140 in all.
    d.packed.assign(124 + 8 + 4 * 2, 0);
    put_le32(d.header(), 124);
    put_le32(d.header() + DIB_BI_WIDTH, 3);
    put_le32(d.header() + DIB_BI_HEIGHT, 2);
    put_le16(d.header() + DIB_BI_BITCOUNT, 8);
    put_le32(d.header() + DIB_BI_CLRUSED, 2);
    d.packed.resize(d.packed.size() + 16, 0xEE);  // trailing bytes are not part of the picture
    ASSERT_TRUE(dib_set_pointers(d));
    EXPECT_EQ(d.palette_offset, 124u);
    EXPECT_EQ(d.bits_offset, 132u);
    // The size ends with the last row and leaves out the 16 bytes behind it, and the duplicate is
    // cut to that length.
    EXPECT_EQ(d.size, 132 + 8);
    DibImage copy;
    ASSERT_TRUE(dib_duplicate(d, copy));
    EXPECT_EQ(copy.packed.size(), 140u);
    EXPECT_EQ(d.size_image(), 8u);

    struct Case {
        uint32_t off;
        uint32_t value;
        int bytes;
        const char* what;
    };
    // Several values are wrong just for this block of 156 bytes: 10 rows would end at 132 + 40 =
    // 172, and 100 table entries at 124 + 400 = 524.
    for (Case c :
         {Case{DIB_BI_SIZE, 12, 4, "short header"},
          Case{DIB_BI_SIZE, 1000, 4, "header beyond block"}, Case{DIB_BI_WIDTH, 0, 4, "zero width"},
          Case{DIB_BI_HEIGHT, uint32_t(-2), 4, "negative height"},
          Case{DIB_BI_HEIGHT, 10, 4, "rows beyond block"}, Case{DIB_BI_BITCOUNT, 7, 2, "odd depth"},
          Case{DIB_BI_CLRUSED, 257, 4, "table too long"},
          Case{DIB_BI_COMPRESSION, 2, 4, "RLE4 on 8 bits"}, Case{DIB_BI_COMPRESSION, 4, 4, "JPEG"},
          Case{DIB_BI_CLRUSED, 100, 4, "table beyond block"}}) {
        // Starting from a fresh copy keeps it to one wrong field per case. The depth is written as
        // 2 bytes because the compression field follows directly behind it.
        DibImage bad = d;
        if (c.bytes == 4)
            put_le32(bad.header() + c.off, c.value);
        else
            put_le16(bad.header() + c.off, c.value);
        EXPECT_FALSE(dib_set_pointers(bad)) << c.what;
    }
}

TEST(ImageList, CopyKeepsSlotsAndExtent)
{
    ImageList a;
    a.first = 32;
    a.count = 4;
    a.transparent = 1;
    a.key = BgrTriple{1, 2, 3};
    a.images[32] = make(3, 5, 1);
    a.images[35] = make(7, 2, 24);  // 33, 34 are missing glyphs
    a.delay[35] = 9;
    ImageList b;
    b.images[1] = make(1, 1, 8);
    // The list covers slots 32 to 35. The target's old picture in slot 1 lies outside that range
    // and must still go, and the empty slots in the middle must not make the copy fail.
    ASSERT_TRUE(imglist_copy(a, b));
    EXPECT_TRUE(b.images[1].empty());
    EXPECT_TRUE(b.images[33].empty());
    EXPECT_EQ(b.images[35].packed, a.images[35].packed);
    EXPECT_EQ(b.delay[35], 9);
    EXPECT_EQ(b.key, a.key);
    EXPECT_EQ(b.first, 32);
    int32_t mw = -1, mh = -1, th = -1;
    // The largest width and height may come from different pictures, here 7 from slot 35 and 5
    // from slot 32. The last figure is the sum of the heights, 5 + 2, and a null pointer leaves
    // out a result that is not wanted.
    imglist_extent(b, &mw, &mh, nullptr, &th);
    EXPECT_EQ(mw, 7);
    EXPECT_EQ(mh, 5);
    EXPECT_EQ(th, 7);
    imglist_free(b);
    EXPECT_EQ(b.count, 0);
    EXPECT_TRUE(b.images[35].empty());
}

}  // namespace
