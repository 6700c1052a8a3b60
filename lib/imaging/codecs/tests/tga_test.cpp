/*
 * Builds Targa files in memory and checks what tga_decode_bytes makes of them, from row order and
 * run-length packets to colour maps, alpha, padding and refusals. A test fills in a Tga, bytes()
 * lays it out as a file, and decode or refused passes it to the decoder; px then reads single
 * pixels, with row 0 at the top. The builder does not check its fields, so broken files are made
 * the same way as good ones.
 */
#include <gtest/gtest.h>

#include "imaging/codecs/tga.h"
#include "modbmp_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A Targa file from its parts; pixel bytes as they stand in the file.
struct Tga {
    // Type 1 is colour-mapped, 2 true colour and 3 grey; adding 8 gives the run-length form, as in
    // 10 and 11. The defaults describe one uncompressed 24-bit pixel.
    int type = 2, depth = 24, width = 1, height = 1, descriptor = 0;
    int map_first = 0, map_length = 0;  // map_length > 0: a 24-bit colour map follows
    // The map bytes are independent of map_length, which lets a test announce more entries than it
    // supplies.
    Bytes id, map, pixels;

    Bytes bytes() const
    {
        // Fields not set below, such as the picture origin in bytes 8 to 11, stay zero.
        Bytes f(18, 0);
        f[0] = uint8_t(id.size());
        f[1] = map_length > 0 ? 1 : 0;
        f[2] = uint8_t(type);
        // A negative number is stored as its low 16 bits, so -1 becomes 0xFFFF.
        put_le16(&f[3], uint32_t(map_first));
        put_le16(&f[5], uint32_t(map_length));
        f[7] = map_length > 0 ? 24 : 0;
        put_le16(&f[12], uint32_t(width));
        put_le16(&f[14], uint32_t(height));
        f[16] = uint8_t(depth);
        f[17] = uint8_t(descriptor);
        f.insert(f.end(), id.begin(), id.end());
        f.insert(f.end(), map.begin(), map.end());
        f.insert(f.end(), pixels.begin(), pixels.end());
        return f;
    }
};

DibImage decode(const Bytes& file, int threshold = 128, int16_t* transparent = nullptr,
                BgrTriple* key = nullptr)
{
    DibImage d;
    int16_t t = 0;
    BgrTriple k;
    TgaReadOptions options;
    options.alpha_threshold = threshold;
    EXPECT_TRUE(tga_decode_bytes(file, d, t, k, options));
    if (transparent)
        *transparent = t;
    if (key)
        *key = k;
    return d;
}

// A refusal counts only if the picture is empty as well, so a decoder that fails halfway must not
// hand back a partial one.
bool refused(const Bytes& file)
{
    DibImage d;
    int16_t t = 0;
    BgrTriple k;
    return !tga_decode_bytes(file, d, t, k) && d.empty();
}

BgrTriple px(const DibImage& d, int x, int y)
{
    return bgr_of(dib_pixel(d, x, y));
}

// In file byte order, blue first. All four differ, so a swapped row or column shows up.
const BgrTriple A{10, 20, 30}, B{40, 50, 60}, C{70, 80, 90}, D{100, 110, 120};

}  // namespace

TEST(Tga, DescriptorsPlaceRowsAndColumns)
{
    // File rows: A B / C D (first row of the file first).
    Tga t;
    t.width = 2;
    t.height = 2;
    t.pixels = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // Descriptor bit 0x20 puts the first file row at the top, and 0x10 runs columns from right to
    // left. With 0x00 the file starts at the bottom, so C D becomes the top row; 0x10 also mirrors
    // it to D C.
    struct Case {
        int descriptor;
        BgrTriple top_left, top_right, bottom_left;
    } cases[] = {{0x00, C, D, A}, {0x20, A, B, C}, {0x10, D, C, B}, {0x30, B, A, D}};
    for (const Case& c : cases) {
        t.descriptor = c.descriptor;
        for (int type : {2, 10}) {
            Tga u = t;
            u.type = type;
            // The same pixels as two literal packets: 0x01 has the high bit clear and a count of 1
            // + 1 = 2.
            if (type == 10)
                u.pixels = {0x01, 10, 20, 30, 40, 50, 60, 0x01, 70, 80, 90, 100, 110, 120};
            const DibImage d = decode(u.bytes());
            EXPECT_EQ(d.bpp(), 24);
            EXPECT_EQ(px(d, 0, 0), c.top_left) << c.descriptor << " type " << type;
            EXPECT_EQ(px(d, 1, 0), c.top_right) << c.descriptor;
            EXPECT_EQ(px(d, 0, 1), c.bottom_left) << c.descriptor;
        }
    }
}

// Packet counts are stored less one, with the high bit marking a run: 0x82 repeats 7 three times,
// 0x01 copies two bytes, 0x84 repeats 200 five times. Colours are compared rather than indices, so
// the order of the reduced palette does not matter.
TEST(Tga, RunLengthGreyIsReducedToTheLevelsUsed)
{
    Tga t;
    t.type = 11;
    t.depth = 8;
    t.width = 5;
    t.height = 2;
    t.descriptor = 0x20;
    // Row 1: run of 3 x 7, literal 200 9; row 2: run of 5 x 200.
    t.pixels = {0x82, 7, 0x01, 200, 9, 0x84, 200};
    const DibImage d = decode(t.bytes());
    EXPECT_EQ(d.bpp(), 8);
    EXPECT_EQ(px(d, 2, 0), (BgrTriple{7, 7, 7}));
    EXPECT_EQ(px(d, 4, 0), (BgrTriple{9, 9, 9}));
    EXPECT_EQ(px(d, 0, 1), (BgrTriple{200, 200, 200}));
}

// The run of three covers row 0 and the first pixel of row 1, so the decoder has to carry the rest
// of a packet over the row end.
TEST(Tga, PacketsMayRunOnIntoTheNextRow)
{
    Tga t;
    t.type = 10;
    t.width = 2;
    t.height = 2;
    t.descriptor = 0x20;
    t.pixels = {0x82, 10, 20, 30, 0x00, 40, 50, 60};  // 3 x A, then B
    const DibImage d = decode(t.bytes());
    EXPECT_EQ(px(d, 1, 0), A);
    EXPECT_EQ(px(d, 0, 1), A);
    EXPECT_EQ(px(d, 1, 1), B);
}

TEST(Tga, ColourMapFromItsFirstEntry)
{
    Tga t;
    t.type = 1;
    t.depth = 8;
    t.width = 3;
    t.height = 1;
    // The first two stored entries are skipped, which leaves 10 - 2 = 8 colours, and pixel value 7
    // shows stored entry 9.
    t.map_first = 2;
    t.map_length = 10;
    for (int i = 0; i < 10; ++i)
        t.map.insert(t.map.end(), {uint8_t(i), uint8_t(10 * i), uint8_t(20 * i)});
    t.pixels = {0, 7, 3};
    const DibImage d = decode(t.bytes());
    EXPECT_EQ(d.bpp(), 8);
    EXPECT_EQ(d.colours, 8u);
    EXPECT_EQ(d.clr_used(), 8u);
    EXPECT_EQ(px(d, 0, 0), (BgrTriple{2, 20, 40}));   // entry 0 = map entry 2
    EXPECT_EQ(px(d, 1, 0), (BgrTriple{9, 90, 180}));  // entry 7 = map entry 9
    EXPECT_EQ(px(d, 2, 0), (BgrTriple{5, 50, 100}));

    // An 8-bit picture without a map shows as grey levels.
    Tga g;
    g.type = 1;
    g.depth = 8;
    g.pixels = {77};
    EXPECT_EQ(px(decode(g.bytes()), 0, 0), (BgrTriple{77, 77, 77}));
    g.type = 2;
    EXPECT_EQ(px(decode(g.bytes()), 0, 0), (BgrTriple{77, 77, 77}));
}

TEST(Tga, AlphaBelowTheThresholdTakesAFreeKey)
{
    Tga t;
    t.depth = 32;
    t.width = 3;
    t.height = 1;
    t.pixels = {10, 20, 30, 127, 40, 50, 60, 128, 70, 80, 90, 0};
    int16_t transparent = 0;
    BgrTriple key;
    // Alpha 127 is below 128 and becomes the key, while 128 itself stays opaque. The decoder picks
    // the key, so pixels are compared with the returned value and not with a fixed colour.
    const DibImage d = decode(t.bytes(), 128, &transparent, &key);
    EXPECT_EQ(d.bpp(), 24);
    ASSERT_EQ(transparent, 1);
    EXPECT_NE(key, A);
    EXPECT_EQ(px(d, 0, 0), key);
    EXPECT_EQ(px(d, 1, 0), B);
    EXPECT_EQ(px(d, 2, 0), key);
    // No alpha lies below 0, so the first pixel keeps its colour.
    const DibImage opaque = decode(t.bytes(), 0, &transparent, &key);
    EXPECT_EQ(px(opaque, 0, 0), A);
}

TEST(Tga, SixteenBitsBecomeRgb565)
{
    Tga t;
    t.depth = 16;
    t.width = 2;
    // Little-endian words 0x7C00 and 0x7FFF. Green grows from 5 to 6 bits, and white must still
    // reach 255: a plain shift of 31 to 62 would fall short of the full 63.
    t.pixels = {0x00, 0x7C, 0xFF, 0x7F};  // red, white (5-5-5)
    const DibImage d = decode(t.bytes());
    EXPECT_EQ(d.bpp(), 16);
    EXPECT_EQ(d.compression(), DIB_BI_BITFIELDS);
    EXPECT_EQ(get_le32(d.palette()), 0xF800u);
    EXPECT_EQ(px(d, 0, 0), (BgrTriple{0, 0, 255}));
    EXPECT_EQ(px(d, 1, 0), (BgrTriple{255, 255, 255}));
}

TEST(Tga, RowPaddingOfTheNewPictureIsZero)
{
    // Three pixels a row leave padding at every depth.
    struct Case {
        int type, depth;
    } cases[] = {{3, 8}, {1, 8}, {2, 16}, {2, 24}, {2, 32}, {10, 24}};
    for (const Case& c : cases) {
        Tga t;
        t.type = c.type;
        t.depth = c.depth;
        t.width = 3;
        t.height = 5;
        if (c.type == 1) {
            // Two entries of three bytes, all 0x55; the pixels below use index 1, the last valid
            // one.
            t.map_length = 2;
            t.map.assign(6, 0x55);
        }
        // One run of 14 + 1 = 15 pixels fills the whole 3 by 5 picture.
        if (c.type == 10)
            t.pixels = {0x80 | 14, 0xFF, 0xFF, 0xFF};
        else
            t.pixels.assign(std::size_t(t.width * t.height * c.depth / 8), c.type == 1 ? 1 : 0xFF);
        // This first decode only supplies the block size for dirty_heap; the second one is
        // examined. Without dirtied memory, padding that was never written could read as zero by
        // chance.
        const std::size_t block = decode(t.bytes()).packed.size();
        modbmp_test::dirty_heap(block);
        const DibImage d = decode(t.bytes());
        ASSERT_EQ(d.packed.size(), block);
        EXPECT_EQ(modbmp_test::nonzero_row_tails(d), 0u) << c.type << ", " << c.depth;
        const BgrTriple want = c.type == 1 ? BgrTriple{0x55, 0x55, 0x55} : BgrTriple{255, 255, 255};
        // The last pixel of the last row lies right before padding, so this shows that clearing
        // the tail did not touch pixel data.
        EXPECT_EQ(px(d, 2, 4), want) << c.type << ", " << c.depth;
    }
}

TEST(Tga, BadHeadersAndShortFilesAreRefused)
{
    Tga ok;
    ok.width = 2;
    ok.height = 2;
    ok.id = {1, 2, 3};
    ok.pixels = Bytes(12, 5);
    // The base file must be accepted, otherwise the refusals below would not show that the single
    // change caused them.
    EXPECT_FALSE(refused(ok.bytes()));

    std::vector<Tga> bad;
    auto with = [&](auto change) {
        Tga t = ok;
        change(t);
        bad.push_back(t);
    };
    with([](Tga& t) { t.type = 4; });
    with([](Tga& t) { t.type = 0; });
    with([](Tga& t) { t.depth = 15; });
    // Eight bytes are exactly right for 2 by 2 pixels of 16 bits, so the depth of the grey picture
    // is at fault and not its length.
    with([](Tga& t) {
        t.type = 3;
        t.depth = 16;
        t.pixels = Bytes(8, 5);
    });
    with([](Tga& t) { t.width = 0; });
    with([](Tga& t) { t.height = -2; });
    with([](Tga& t) { t.pixels.pop_back(); });
    // Announces a run of four pixels but ends before the pixel value.
    with([](Tga& t) {
        t.type = 10;
        t.pixels = {0x83};
    });
    // The first entry, 3, lies beyond a map of two.
    with([](Tga& t) {
        t.type = 1;
        t.depth = 8;
        t.pixels = Bytes(4, 1);
        t.map_first = 3;
        t.map_length = 2;
        t.map = Bytes(6, 0);
    });
    with([](Tga& t) {
        t.type = 1;
        t.depth = 8;
        t.pixels = Bytes(4, 1);
        t.map_first = -1;
        t.map_length = 2;
        t.map = Bytes(6, 0);
    });
    // The map is complete with 900 bytes, so what is refused is 300 entries, more than the 256 an
    // 8-bit index can reach.
    with([](Tga& t) {
        t.type = 1;
        t.depth = 8;
        t.pixels = Bytes(4, 1);
        t.map_length = 300;
        t.map = Bytes(900, 0);
    });
    // Four entries need 12 bytes; the file ends after 11.
    with([](Tga& t) {
        t.type = 1;
        t.depth = 8;
        t.pixels = {};
        t.map_length = 4;
        t.map = Bytes(11, 0);
    });
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_TRUE(refused(bad[i].bytes())) << i;
    const Bytes full = ok.bytes();
    // Cuts the 18 + 3 + 12 = 33 bytes at each length from 0 to 32, so the end falls in the header,
    // the id and the pixels in turn.
    for (size_t n = 0; n < full.size(); ++n)
        EXPECT_TRUE(refused(Bytes(full.begin(), full.begin() + ptrdiff_t(n)))) << n;
}
