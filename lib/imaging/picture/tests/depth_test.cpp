/*
 * Checks the conversions between colour depths on small pictures whose results can mostly be
 * worked out by hand. A test builds its source with make or picture24, converts it in place, and
 * reads back indices, table entries or the whole block. A wanted colour that depends on the source
 * has to be read before the call, because the conversion replaces the picture it is given. The
 * ramps contain no random values, so the longer results can be compared with fixed strings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"

namespace {

// The check is EXPECT and not ASSERT because ASSERT returns without a value, which does not
// compile in a function that returns a picture.
DibImage make(int w, int h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    return d;
}

template <typename Fn> DibImage picture24(int w, int h, Fn fn)
{  // fn(x, y from the top)
    DibImage d = make(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, colorref_of(fn(x, y)));
    return d;
}

// v must lie in 0 to 255, as the casts drop higher bits. With equal channels the mean is exactly
// v, so a test can aim at a single threshold.
BgrTriple grey(int v)
{
    return BgrTriple{uint8_t(v), uint8_t(v), uint8_t(v)};
}

// Rows from the top, one character per pixel: the palette index in hexadecimal.
std::string indices(const DibImage& d)
{
    std::string s;
    for (int y = 0; y < d.height(); ++y) {
        for (int x = 0; x < d.width(); ++x)
            s += "0123456789ABCDEF"[dib_get_index(d, x, y) & 15];
        s += '\n';
    }
    return s;
}

// The same picture the golden cases start from: a 16 x 6 colour ramp.
DibImage ramp()
{
    return picture24(16, 6, [](int x, int y) {
        return BgrTriple{uint8_t(255 - 16 * x), uint8_t(40 * y), uint8_t(16 * x + 8)};
    });
}

DibImage grey_ramp()
{
    return picture24(16, 6, [](int x, int) { return grey(17 * x); });
}

TEST(DibTo24, EveryInputDepth)
{
    DibImage d32 = make(1, 1, 32);
    // The first byte of a 32-bit pixel is dropped and the next three are blue, green and red: 255,
    // 10, 20, 30 must come out as red 30, green 20, blue 10.
    uint8_t* p = d32.storage_row(0);
    p[0] = 255;
    p[1] = 10;
    p[2] = 20;
    p[3] = 30;
    d32.set_x_ppm(77);
    ASSERT_TRUE(dib_to_24(d32));
    EXPECT_EQ(d32.bpp(), 24);
    EXPECT_EQ(d32.colours, 16777216u);
    EXPECT_EQ(dib_pixel(d32, 0, 0), rgb_colorref(30, 20, 10));
    EXPECT_EQ(d32.x_ppm(), 77);

    // Without masks a 16-bit value holds five bits per channel, with red at 0x7C00; with masks
    // green has six, at 0x07E0. A full channel must become 255 in both layouts, which a plain
    // shift (31 * 8 = 248) would miss.
    struct Case {
        uint32_t compression;
        uint16_t value;
        ColorRef expect;
    };
    for (Case c :
         {Case{DIB_BI_RGB, 0x7FFF, 0xFFFFFF}, Case{DIB_BI_RGB, 0x7C00, rgb_colorref(255, 0, 0)},
          Case{DIB_BI_BITFIELDS, 0xFFFF, 0xFFFFFF},
          Case{DIB_BI_BITFIELDS, 0x001F, rgb_colorref(0, 0, 255)},
          Case{DIB_BI_BITFIELDS, 0x07E0, rgb_colorref(0, 255, 0)}}) {
        DibImage d = make(1, 1, 16);
        if (c.compression == DIB_BI_RGB) {
            // A 16-bit picture without masks: RGB555.
            d.set_header_u32(DIB_BI_COMPRESSION, DIB_BI_RGB);
            // A fresh 16-bit picture carries three 4-byte masks at bytes 40 to 51. They have to go
            // once the header says DIB_BI_RGB, and the offsets must then be recomputed, because
            // the pixels begin at 40 instead of 52.
            d.packed.erase(d.packed.begin() + 40, d.packed.begin() + 52);
            ASSERT_TRUE(dib_set_pointers(d));
        }
        dib_put_index(d, 0, 0, c.value);
        ASSERT_TRUE(dib_to_24(d));
        EXPECT_EQ(dib_pixel(d, 0, 0), c.expect) << std::hex << c.value;
    }
    for (int bpp : {1, 4, 8}) {
        DibImage d = make(3, 2, bpp);
        dib_put_index(d, 2, 1, 1);
        // Read while the table that gives index 1 its colour still exists.
        const ColorRef want = dib_pixel(d, 2, 1);
        ASSERT_TRUE(dib_to_24(d));
        EXPECT_EQ(dib_pixel(d, 2, 1), want);
        EXPECT_EQ(dib_pixel(d, 0, 0), bpp == 1 ? 0xFFFFFFu : 0u);
    }
}

TEST(DibTo16, PacksDithersAndKeepsRgb565)
{
    DibImage d = picture24(3, 1, [](int x, int) { return BgrTriple{uint8_t(x * 100), 255, 7}; });
    ASSERT_TRUE(dib_to_16(d, 0, nullptr));
    EXPECT_EQ(d.compression(), DIB_BI_BITFIELDS);
    EXPECT_EQ(dib_get_index(d, 1, 0), rgb565_pack(7, 255, 100));
    const auto before = d.packed;
    ASSERT_TRUE(dib_to_16(d, 1, nullptr));
    EXPECT_EQ(d.packed, before);

    const BgrTriple key{90, 251, 173};
    // The greys around the diagonal leave rounding errors that dithering spreads. None may reach a
    // key pixel, or its value would no longer match the packed key.
    DibImage k = picture24(4, 4, [&](int x, int y) { return x == y ? key : grey(60 + 10 * x); });
    ASSERT_TRUE(dib_to_16(k, 1, &key));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dib_get_index(k, i, i), rgb565_pack(key));
}

TEST(DibTo16, WithinItsBlockGivesWhatAFreshPictureHolds)
{
    // A plain 24-bit picture is packed within its own block when its rows allow it (from about
    // a dozen dots across), else into a new one: the same bytes either way, padding clear.
    for (int w : {1, 2, 3, 4, 5, 11, 12, 13, 40, 101})
        for (int h : {1, 3}) {
            auto colour = [](int x, int y) {
                return BgrTriple{uint8_t(37 * x + y), uint8_t(255 - 11 * x), uint8_t(90 * y + x)};
            };
            DibImage d = picture24(w, h, colour);
            // The comparison covers the header too, so both pictures need the same resolution, and
            // the conversion must carry it over.
            d.set_x_ppm(3780);
            DibImage want = make(w, h, 16);
            want.set_x_ppm(3780);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    dib_put_index(want, x, y, rgb565_pack(colour(x, y)));
            const size_t room = d.packed.capacity();
            ASSERT_TRUE(dib_to_16(d, 0, nullptr)) << w << " x " << h;
            EXPECT_EQ(d.packed, want.packed) << w << " x " << h;
            EXPECT_EQ(d.stride, want.stride);
            EXPECT_EQ(d.bits_offset, want.bits_offset);
            // At 13 pixels a row shrinks from 40 to 28 bytes, which pays for the 12 bytes of masks
            // even with a single row: 40 + 40 = 52 + 28. The result then fits the old block, and
            // the capacity must not change.
            if (w >= 13) {
                EXPECT_EQ(d.packed.capacity(), room) << w;  // the block it had
            }
        }
}

TEST(DibTo4Gray, ThresholdsAndKey)
{
    // The mean of the three channels picks the index, and the list holds both sides of each
    // boundary: 42 and 43, 128 and 129, 211 and 212.
    struct Case {
        int mean;
        uint32_t index;
    };
    const std::vector<Case> cases = {{212, 3}, {211, 2}, {129, 2}, {128, 1},
                                     {43, 1},  {42, 0},  {255, 3}, {0, 0}};
    DibImage d = picture24(int(cases.size()) + 1, 1, [&](int x, int) {
        return x < int(cases.size()) ? grey(cases[x].mean) : BgrTriple{0, 0, 255};
    });
    ASSERT_TRUE(dib_to_4gray(d, 0, nullptr));
    EXPECT_EQ(d.bpp(), 4);
    EXPECT_EQ(d.clr_used(), 4u);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(dib_get_index(d, int(i), 0), cases[i].index) << cases[i].mean;
    EXPECT_EQ(dib_get_index(d, int(cases.size()), 0), 1u);  // pure red: mean 85
    EXPECT_EQ(dib_palette_entry(d, 2), grey(170));

    const BgrTriple key{0, 255, 0};
    DibImage k = picture24(3, 1, [&](int x, int) { return x == 1 ? key : grey(250); });
    ASSERT_TRUE(dib_to_4gray(k, 0, &key));
    // A key adds a fifth entry behind the four greys, so the key pixel gets index 4 while grey 250
    // stays at 3.
    EXPECT_EQ(k.clr_used(), 5u);
    EXPECT_EQ(k.colours, 5u);
    EXPECT_EQ(dib_palette_entry(k, 4), key);
    EXPECT_EQ(indices(k), "343\n");
}

TEST(DibTo16Gray, LevelsWithAndWithoutKey)
{
    const BgrTriple key{255, 0, 255};
    // Sums 383, 384, 431, 432, 765 are levels 7, 8, 8, 9, 15.
    const int sums[] = {383, 384, 431, 432, 765};
    auto pixel = [&](int x) {
        if (x == 5)
            return key;
        const int s = sums[x];
        // Splits the sum so that the channels add up to it exactly: 383 gives 127, 127 and 129.
        return BgrTriple{uint8_t(s / 3), uint8_t(s / 3), uint8_t(s - 2 * (s / 3))};
    };
    DibImage plain = picture24(6, 1, [&](int x, int) { return pixel(x); });
    DibImage keyed = plain;
    ASSERT_TRUE(dib_to_16gray(plain, 0, nullptr));
    // The expected levels are the sum divided by 48, rounded down: 383 gives 7 and 384 gives 8.
    // The cut to five characters leaves out the key pixel, an ordinary colour in this run.
    EXPECT_EQ(indices(plain).substr(0, 5), "7889F");
    EXPECT_EQ(dib_palette_entry(plain, 8), grey(136));
    // The key takes entry 15, so one grey has to go: 136 loses its entry and the levels from 9 up
    // move down by one. Level 9 becomes index 8 with grey 153, level 8 shares it, and white moves
    // from 15 to 14.
    ASSERT_TRUE(dib_to_16gray(keyed, 0, &key));
    EXPECT_EQ(indices(keyed), "7888EF\n");
    EXPECT_EQ(dib_palette_entry(keyed, 8), grey(153));
    EXPECT_EQ(dib_palette_entry(keyed, 14), grey(255));
    EXPECT_EQ(dib_palette_entry(keyed, 15), key);
}

TEST(DibToGray, KeyShiftsUpperGreys)
{
    const BgrTriple key{0, 0, 255};
    DibImage d = picture24(
        4, 1, [&](int x, int) { return x == 3 ? key : grey(x == 0 ? 128 : (x == 1 ? 200 : 129)); });
    // With the key in entry 255, grey 128 gives way: 129 moves to index 128 and 200 to 199, and a
    // pixel of 128 shares the entry of 129. Entry 127 still holds 127.
    ASSERT_TRUE(dib_to_gray(d, &key));
    EXPECT_EQ(d.bpp(), 8);
    EXPECT_EQ(d.colours, 256u);
    EXPECT_EQ(dib_get_index(d, 0, 0), 128u);
    EXPECT_EQ(dib_palette_entry(d, 128), grey(129));
    EXPECT_EQ(dib_get_index(d, 1, 0), 199u);
    EXPECT_EQ(dib_get_index(d, 2, 0), 128u);
    EXPECT_EQ(dib_get_index(d, 3, 0), 255u);
    EXPECT_EQ(dib_palette_entry(d, 255), key);
    EXPECT_EQ(dib_palette_entry(d, 127), grey(127));

    // Palette pictures keep depth and pixels; the key entry keeps its colour.
    const BgrTriple key2{9, 8, 7};
    DibImage p = make(2, 1, 4);
    dib_set_palette_entry(p, 3, key2);
    // A palette picture turns grey through its table, so its pixel bytes must come out as they
    // went in.
    const auto bits_before = std::vector<uint8_t>(p.bits(), p.bits() + p.size_image());
    ASSERT_TRUE(dib_to_gray(p, &key2));
    EXPECT_EQ(p.bpp(), 4);
    EXPECT_EQ(dib_palette_entry(p, 3), key2);
    EXPECT_EQ(dib_palette_entry(p, 2), grey(85));  // red 255 -> 85
    EXPECT_EQ(std::vector<uint8_t>(p.bits(), p.bits() + p.size_image()), bits_before);
}

TEST(DibTo8, TablesFromSourceModelOrBuilder)
{
    DibImage mono = make(5, 2, 1);
    dib_put_index(mono, 1, 0, 1);
    ASSERT_TRUE(dib_to_8(mono, 24, nullptr, nullptr));
    EXPECT_EQ(mono.bpp(), 8);
    EXPECT_EQ(mono.clr_used(), 2u);
    EXPECT_EQ(dib_pixel(mono, 1, 0), 0u);
    EXPECT_EQ(dib_pixel(mono, 0, 0), 0xFFFFFFu);

    DibImage eight = make(3, 3, 8);
    const auto before = eight.packed;
    // Without a model an 8-bit picture is already done and no byte may change. The second call
    // names a 4-bit model, whose 16 entries then replace the 256.
    ASSERT_TRUE(dib_to_8(eight, 24, nullptr, nullptr));
    EXPECT_EQ(eight.packed, before);
    const DibImage model = make(1, 1, 4);
    ASSERT_TRUE(dib_to_8(eight, 24, &model, nullptr));
    EXPECT_EQ(eight.colours, 16u);
    EXPECT_EQ(eight.clr_used(), 16u);

    DibImage four = make(2, 2, 4);
    dib_put_index(four, 1, 1, 9);
    const ColorRef c = dib_pixel(four, 1, 1);
    ASSERT_TRUE(dib_to_8(four, 24, nullptr, nullptr));
    EXPECT_EQ(four.colours, 16u);
    EXPECT_EQ(dib_pixel(four, 1, 1), c);

    // A key is the table's last entry and stays exact where the source held it.
    const BgrTriple key{90, 251, 173};
    DibImage k = ramp();
    dib_set_pixel(k, 4, 2, colorref_of(key));
    ASSERT_TRUE(dib_to_8(k, 24, nullptr, &key));
    EXPECT_EQ(dib_palette_entry(k, 255), key);
    EXPECT_EQ(dib_pixel(k, 4, 2), colorref_of(key));

    DibImage t4 = ramp();
    ASSERT_TRUE(dib_to_4(t4, 16, nullptr, nullptr));
    EXPECT_EQ(t4.bpp(), 4);
    EXPECT_EQ(dib_palette_format(t4), 16);

    // The older build: biClrUsed always the table size.
    DibImage old = ramp();
    ASSERT_TRUE(dib_to_8(old, 0, nullptr, nullptr, PaletteBuilder::Plain));
    EXPECT_EQ(old.clr_used(), 256u);
}

TEST(DibTo1Bit, KeyTurnsWhiteFirst)
{
    const BgrTriple green{0, 255, 0};
    DibImage d = picture24(6, 6, [&](int x, int) { return x < 3 ? green : grey(0); });
    // Key pixels count as white, index 0, and black is index 1. Without a key the same green is an
    // ordinary colour, so the one-row picture below must contain at least one black pixel.
    ASSERT_TRUE(dib_to_1bit(d, &green));
    EXPECT_EQ(d.bpp(), 1);
    EXPECT_EQ(dib_palette_entry(d, 0), grey(255));
    EXPECT_EQ(indices(d), "000111\n000111\n000111\n000111\n000111\n000111\n");
    DibImage no_key = picture24(6, 1, [&](int, int) { return green; });
    ASSERT_TRUE(dib_to_1bit(no_key, nullptr));
    EXPECT_NE(indices(no_key), "000000\n");
}

TEST(ApplyKey, NeighboursAndFrame)
{
    const ColorRef key = rgb_colorref(255, 0, 255);
    DibImage mask = make(5, 5, 24);
    dib_set_pixel(mask, 2, 2, key);
    DibImage dst = make(5, 5, 24);
    // Value 3 marks the eight neighbours of a key pixel and the picture's frame. Here the
    // neighbours fill the inner 3 x 3 and the frame is the other 16 pixels, so no pixel keeps its
    // old colour.
    ASSERT_TRUE(dib_apply_key(dst, mask, key, 3));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(dib_pixel(dst, x, y), key) << x << "," << y;
    DibImage only = make(5, 5, 24);
    // Value 0 leaves the neighbours alone. Value 1, below, adds those that share an edge but not
    // the diagonal ones, as (1, 1) shows.
    ASSERT_TRUE(dib_apply_key(only, mask, key, 0));
    EXPECT_EQ(dib_pixel(only, 2, 2), key);
    EXPECT_EQ(dib_pixel(only, 1, 2), 0u);
    DibImage orth = make(5, 5, 24);
    ASSERT_TRUE(dib_apply_key(orth, mask, key, 1));
    EXPECT_EQ(dib_pixel(orth, 1, 2), key);
    EXPECT_EQ(dib_pixel(orth, 1, 1), 0u);
    EXPECT_EQ(dib_pixel(orth, 0, 0), key);  // frame
    DibImage other = make(4, 5, 24);
    EXPECT_FALSE(dib_apply_key(other, mask, key, 0));
}

TEST(ImageListGrey, UsesListKeyWhenTransparent)
{
    ImageList list;
    list.first = 1;
    list.count = 2;
    list.transparent = 1;
    list.key = BgrTriple{0, 255, 0};
    // The callback reads list.key while picture24 runs, so the key has to be set before this line.
    list.images[1] = picture24(2, 1, [&](int x, int) { return x ? list.key : grey(255); });
    list.images[2] = picture24(1, 1, [](int, int) { return grey(0); });
    EXPECT_TRUE(imglist_to_4gray(list, 0));
    EXPECT_EQ(indices(list.images[1]), "34\n");
    // This picture has no key pixel, yet it gets the fifth entry too: the list's setting decides,
    // not the content.
    EXPECT_EQ(list.images[2].colours, 5u);
}

const char* const GOLDEN_MONO = "1111110001000000\n1111011101000000\n1111100100100000\n111111101000"
                                "0000\n1111101010100000\n1111111010000000\n";
const char* const GOLDEN_4GRAY = "0011111222223333\n0001111122222333\n0011111222223333\n00001111122"
                                 "22233\n0011111222223333\n0001111122222333\n";
// The ramp's greys, 17 * x, are the 16 levels themselves, so there is no rounding error to spread
// and the rows are alike even with dithering on.
const char* const GOLDEN_16GRAY = "0123456789ABCDEF\n0123456789ABCDEF\n0123456789ABCDEF\n0123456789"
                                  "ABCDEF\n0123456789ABCDEF\n0123456789ABCDEF\n";
// Read together with the table below: the first digit, 2, is the entry 8,0,255, which is exactly
// the ramp's top-left colour.
const char* const GOLDEN_COLOUR4 = "2223000041111111\n2263335044441C11\n82866355554441C1\n98888B777"
                                   "7AAAAAC\n999F8BBBD7AAACAC\nEE9FFFFBDDDDACCC\n";
const char* const GOLDEN_COLOUR4_TABLE =
    "88,0,175 168,0,95 8,0,255 72,40,191 152,40,111 136,80,127 56,80,207 120,120,143 40,120,223 "
    "24,160,239 184,160,79 104,160,159 248,200,15 168,200,95 8,200,255 88,200,175 ";
// Taken from the ramp's last row, where green is 200. The first pixel, 8, 200, 255, packs to red
// 1, green 50, blue 31: 1 * 2048 + 50 * 32 + 31 = 3679.
const char* const GOLDEN_RGB565_ROW = "3679 7741 11867 15929 20055 24117 28243 30258 36431 38446 "
                                      "44619 46634 52807 54822 60995 63010 ";

// Golden pictures, made once by this code and looked at: the ramps below must keep their
// shape (dark on the left, light on the right, dithered in between).
TEST(Golden, DitheredRamps)
{
    DibImage mono = grey_ramp();
    ASSERT_TRUE(dib_to_1bit(mono, nullptr));
    EXPECT_EQ(indices(mono), GOLDEN_MONO);

    DibImage g4 = grey_ramp();
    ASSERT_TRUE(dib_to_4gray(g4, 1, nullptr));
    EXPECT_EQ(indices(g4), GOLDEN_4GRAY);

    DibImage g16 = grey_ramp();
    ASSERT_TRUE(dib_to_16gray(g16, 1, nullptr));
    EXPECT_EQ(indices(g16), GOLDEN_16GRAY);

    DibImage c4 = ramp();
    ASSERT_TRUE(dib_to_4(c4, 24, nullptr, nullptr));
    EXPECT_EQ(indices(c4), GOLDEN_COLOUR4);
    // Indices mean little without their table, so the entries are compared too, written as red,
    // green, blue.
    std::string table;
    for (uint32_t i = 0; i < 16; ++i) {
        const BgrTriple e = dib_palette_entry(c4, i);
        table += std::to_string(e.r) + "," + std::to_string(e.g) + "," + std::to_string(e.b) + " ";
    }
    EXPECT_EQ(table, GOLDEN_COLOUR4_TABLE);

    DibImage c16 = ramp();
    ASSERT_TRUE(dib_to_16(c16, 1, nullptr));
    std::string values;
    for (int x = 0; x < 16; ++x)
        values += std::to_string(dib_get_index(c16, x, 5)) + " ";
    EXPECT_EQ(values, GOLDEN_RGB565_ROW);
}

}  // namespace
