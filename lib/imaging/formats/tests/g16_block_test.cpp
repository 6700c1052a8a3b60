// The multi-picture block: layout, run-length decisions, keyed build, and a reader that
// refuses every block that does not fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"
#include "imaging/picture/modbmp_file.h"
#include "modbmp_test_support.h"

namespace {

// An 8-bit picture of one row holding the given indexes (default palette).
DibImage row8(const std::vector<uint8_t>& indexes, int height = 1)
{
    DibImage d;
    // EXPECT rather than ASSERT, because a fatal gtest assertion can only return from a function
    // that returns void.
    EXPECT_TRUE(dib_create(d, int32_t(indexes.size()), height, 8, nullptr));
    for (int y = 0; y < height; ++y)
        for (size_t x = 0; x < indexes.size(); ++x)
            dib_put_index(d, int32_t(x), y, indexes[x]);
    return d;
}

EncodedBlock encode(ImageList& list, int mode, int width = 2, int key = 0)
{
    EncodedBlock b;
    // The encoder takes the colour width from option, so it is set before the call. Width 2 stores
    // two bytes per palette entry; the tests' offsets of 22 + 2 * 256 rest on that.
    b.option = width;
    EXPECT_TRUE(g16_encode(list, b, mode, key));
    return b;
}

TEST(G16Block, RunsAndLiteralsOfTheDocumentedRows)
{
    ImageList list;
    list.first = 5;
    list.count = 1;
    list.images[5] = row8({'A', 'A', 'A', 'B', 'C', 'D', 'D'});
    EncodedBlock b = encode(list, RLE_ALWAYS);
    // The entries follow the 22-byte header and the palette, so the first one starts at 22 + 512 =
    // 534.
    const size_t entry = 22 + 2 * 256;
    EXPECT_EQ(b.data[13], 0);  // 256 entries stored as 0
    EXPECT_EQ(b.data[entry + 7], 0x80);
    // The data offset is 24 bits, low byte first, counted from the start of the block. Byte 7 of
    // the entry is separate and carries the run-length flag 0x80.
    const size_t off = get_le16(b.data.data() + entry + 4) | size_t(b.data[entry + 6]) << 16;
    // A control byte holds the count less one, with the top bit set for a run: AAA gives 0x80 + 2
    // = 0x82, the two literals B and C give 0x01, and DD gives 0x81.
    EXPECT_EQ(std::vector<uint8_t>(b.data.begin() + long(off), b.data.end()),
              (std::vector<uint8_t>{0x82, 'A', 0x01, 'B', 'C', 0x81, 'D'}));

    list.images[5] = row8(std::vector<uint8_t>(300, 7));
    b = encode(list, RLE_ALWAYS);
    // A packet covers at most 128 units, so 300 splits into 128 + 128 + 44, and the last control
    // byte is 0x80 + 43 = 0xAB.
    EXPECT_EQ(std::vector<uint8_t>(b.data.end() - 6, b.data.end()),
              (std::vector<uint8_t>{0xFF, 7, 0xFF, 7, 0xAB, 7}));
}

TEST(G16Block, OneBitBlocksHaveNoPalette)
{
    ImageList list;
    list.first = 65;
    list.count = 1;
    ASSERT_TRUE(dib_create(list.images[65], 9, 2, 1, nullptr));
    // Nine dots need two bytes a row. Dot 8 is the top bit of the second byte, so in row 1 it
    // becomes the final 0x80 of the four data bytes.
    dib_put_index(list.images[65], 8, 1, 1);
    EncodedBlock b = encode(list, RLE_OFF);
    ASSERT_EQ(b.data.size(), 22u + 8u + 4u);
    EXPECT_EQ(get_le16(b.data.data() + 22), 9);  // the entry right after the header
    // With no palette the data start right after the single 8-byte entry: 22 + 8 = 30.
    EXPECT_EQ(b.data[22 + 4], 30);
    EXPECT_EQ(b.data[12], 0);  // plain white and black: no colours stored
    EXPECT_EQ(std::vector<uint8_t>(b.data.begin() + 30, b.data.end()),
              (std::vector<uint8_t>{0, 0, 0, 0x80}));
    ImageList back;
    ASSERT_TRUE(g16_read_bytes(back, b.bytes()));
    EXPECT_EQ(dib_get_index(back.images[65], 8, 1), 1u);
    EXPECT_EQ(dib_get_index(back.images[65], 7, 1), 0u);
    EXPECT_EQ(dib_palette_entry(back.images[65], 0), (BgrTriple{255, 255, 255}));
}

TEST(G16Block, AutoCodesOnlyWhereItPays)
{
    ImageList list;
    list.first = 1;
    list.count = 2;
    list.images[1] = row8({1, 2}, 4);  // rows of 2 units: never coded under AUTO
    // Each row of 100 equal values shrinks to one two-byte packet, so 1000 raw bytes become 20.
    list.images[2] = row8(std::vector<uint8_t>(100, 3), 10);
    EncodedBlock b = encode(list, RLE_AUTO);
    const size_t e = 22 + 2 * 256;
    EXPECT_EQ(b.data[e + 7] & 0x80, 0);
    EXPECT_EQ(b.data[e + 8 + 7] & 0x80, 0x80);
    EXPECT_EQ(b.data[15], 0);  // neither same width nor same height

    // 1000 raw bytes: coded only when at most 899 remain. Alternating values do not pay.
    std::vector<uint8_t> alternating(100);
    // Without runs each row is one literal packet of 1 + 100 bytes, so coding would grow the
    // picture from 1000 to 1010 bytes.
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = uint8_t(i & 1);
    list.images[2] = row8(alternating, 10);
    b = encode(list, RLE_AUTO);
    EXPECT_EQ(b.data[e + 8 + 7] & 0x80, 0);
}

TEST(G16Block, EncodeReadEncodeIsIdentical)
{
    for (int width : {2, 3}) {
        ImageList list;
        list.first = 30;
        list.count = 4;
        list.images[30] = row8({1, 1, 1, 2, 3, 4, 4, 4, 4}, 3);
        // The count spans slots, not pictures: 30 to 33 make four, and the empty ones between must
        // survive the round trip.
        list.images[33] = row8({9, 9, 9, 9, 9, 9, 9, 9, 9}, 3);  // slots 31, 32 empty
        list.delay[30] = 5;
        list.transparent = 1;
        list.key = dib_palette_entry(list.images[30], 4);
        EncodedBlock a = encode(list, RLE_AUTO, width);
        ImageList back;
        ASSERT_TRUE(g16_read_bytes(back, a.bytes()));
        EXPECT_EQ(back.first, 30);
        EXPECT_EQ(back.count, 4);
        EXPECT_TRUE(back.images[31].empty());
        EXPECT_EQ(back.delay[30], 5);
        EXPECT_EQ(back.current_delay, 5);
        EXPECT_EQ(back.transparent, 1);
        EXPECT_EQ(dib_get_index(back.images[33], 8, 2), 9u);
        EncodedBlock c = encode(back, RLE_AUTO, width);
        // Equal bytes show that reading loses nothing the encoder uses, and that colours already
        // stored in two bytes do not drift when stored again.
        EXPECT_EQ(a.data, c.data) << width;
    }
}

TEST(G16Block, DepthConversionAndKeyedBuild)
{
    ImageList list;
    list.first = 1;
    list.count = 1;
    DibImage d;
    ASSERT_TRUE(dib_create(d, 9, 9, 24, nullptr));
    dib_put_index(d, 4, 4, 0x102030);  // B 0x30, G 0x20, R 0x10
    list.images[1] = std::move(d);
    // Only the centre dot (4, 4) has a colour other than zero, so finding it in the header shows
    // that key 5 takes the key from the centre.
    EncodedBlock b = encode(list, RLE_OFF, 3, 5);
    EXPECT_EQ(b.data[10], 24);
    EXPECT_EQ(b.data[11], 1);
    // Bytes 12 to 14 hold the key as B, G, R here, while in an 8-bit block byte 13 belongs to the
    // palette count.
    EXPECT_EQ(b.data[12], 0x30);
    EXPECT_EQ(b.data[13], 0x20);
    EXPECT_EQ(b.data[14], 0x10);
    b = encode(list, RLE_OFF, 2);
    // The encoder replaces the picture itself, so a caller that still needs the 24-bit original
    // must keep a copy.
    EXPECT_EQ(list.images[1].bpp(), 16);  // converted in the caller's list
    EXPECT_EQ(b.data[10], 16);
}

TEST(G16Block, RefusedInputs)
{
    ImageList list;
    list.first = 3;
    list.count = 2;
    list.images[4] = row8({1});
    EncodedBlock b;
    b.option = 2;
    EXPECT_FALSE(g16_encode(list, b, RLE_OFF));  // slot first empty
    list.images[3] = row8({1});
    // Slot 3 is filled by now, so the width alone causes this refusal.
    b.option = 4;
    EXPECT_FALSE(g16_encode(list, b, RLE_OFF));  // no such colour width
    modbmp_test::TempDir dir;
    EXPECT_FALSE(g16_save(list, dir.file("x.g32"), RLE_OFF));
    ASSERT_TRUE(g16_save(list, dir.file("x.g16"), RLE_OFF));
    ImageList back;
    ASSERT_TRUE(g16_read(back, dir.file("x.g16")));
    ASSERT_TRUE(imglist_save_bmp_series(back, dir.file("s")));
    std::vector<std::string> names = dir.names();
    std::sort(names.begin(), names.end());
    // The names carry the slot numbers, and the refused x.g32 left no file behind.
    EXPECT_EQ(names, (std::vector<std::string>{"s_003.bmp", "s_004.bmp", "x.g16"}));

    b.option = 2;
    // Coding is forced so that the block ends in a packet, which the run-length case below
    // damages.
    ASSERT_TRUE(g16_encode(list, b, RLE_ALWAYS));
    auto broken = [&](auto change) {
        std::vector<uint8_t> bytes = b.data;
        change(bytes);
        ImageList out;
        const ImgStatus s = g16_read_bytes(out, bytes);
        EXPECT_FALSE(s);
        EXPECT_EQ(out.count, 0);
        EXPECT_FALSE(s.message().empty());
    };
    const size_t e = 22 + 2 * 256;
    broken([](std::vector<uint8_t>& v) { v[10] = 2; });                // depth
    broken([](std::vector<uint8_t>& v) { v[7] = 'X'; });               // signature
    // This is the top byte of the 24-bit offset, which then points at least 0x7F0000 bytes in, far
    // past the end.
    broken([&](std::vector<uint8_t>& v) { v[e + 6] = 0x7F; });         // offset outside
    broken([&](std::vector<uint8_t>& v) { v.resize(v.size() - 1); });  // cut short
    // The last picture is one dot, so its packet is the final two bytes; 0x85 claims a run of six
    // in a row of one.
    broken([&](std::vector<uint8_t>& v) { v[v.size() - 2] = 0x85; });  // run longer than the row
    broken([&](std::vector<uint8_t>& v) { v.resize(e); });             // entries missing
}

TEST(G16Block, NoBlockLeavesTheListDamageEmptiesIt)
{
    // A file that cannot be read or lacks the lead-in is no block: the list the reader was given
    // stays as it was; a block damaged past its lead-in empties it.
    ImageList list;
    list.first = 1;
    list.count = 1;
    list.images[1] = row8({1, 2});
    const EncodedBlock b = encode(list, RLE_OFF);
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> v = b.data;
        v[at] = value;
        return v;
    };
    const std::vector<uint8_t> cut(b.data.begin(), b.data.end() - 1);
    modbmp_test::TempDir dir;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool kept;
    } cases[] = {
        {"lead-in", with(1, 'X'), true},
        {"no G", with(7, 'Q'), true},
        {"short", {0x1B, 'U', 'L'}, true},
        {"depth", with(10, 2), false},
        {"cut", cut, false},
        {"missing", {}, true},
    };
    for (const auto& c : cases) {
        ImageList held;
        held.first = 7;
        held.count = 1;
        // Slot 7 is not the block's own slot 1, so a picture found there afterwards can only be
        // the one held before.
        held.images[7] = row8({3});
        const std::string path = dir.file(std::string(c.name) + ".g16");
        // The case without bytes writes no file, so the read fails on a path that does not exist.
        if (!c.bytes.empty()) {
            ASSERT_TRUE(modbmp_write_file(path, c.bytes));
        }
        EXPECT_FALSE(g16_read(held, path)) << c.name;
        EXPECT_EQ(held.count, c.kept ? 1 : 0) << c.name;
        EXPECT_EQ(held.images[7].empty(), !c.kept) << c.name;
    }
}

}  // namespace
