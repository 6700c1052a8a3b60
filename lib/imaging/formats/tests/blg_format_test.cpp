/*
 * Checks the BLG picture format in both directions, with test files built from eight header bytes
 * and literal plane data. Decoding goes into slot 1 of an image list; encoding fills a block whose
 * bytes are compared with a whole expected file. Planes lie one after another, the mask first when
 * there is one, with each row padded to a whole byte and the leftmost pixel in the top bit. The
 * later tests chain both directions, through a file on disk and through memory.
 */
#include <gtest/gtest.h>

#include "imaging/formats/blg_format.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

// In blue, green, red order. The reader gives this colour to pixels outside the mask and reports
// it as the list's key, whatever key the picture was encoded with.
constexpr BgrTriple GREEN{0, 255, 0};

// The plane count includes the mask, so planes 3 with mask 1 means two data planes. Sides go low
// byte first: a width of 300 would be stored as 0x2C, 0x01. The data length is not checked against
// the sides, which lets the refusal test build files that are too short or too long.
Bytes blg_file(int planes, int mask, int w, int h, const Bytes& data)
{
    Bytes f = {0,
               0,
               uint8_t(planes),
               uint8_t(mask),
               uint8_t(w),
               uint8_t(w >> 8),
               uint8_t(h),
               uint8_t(h >> 8)};
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed
// encoding the caller still gets whatever the block holds, and its own comparison reports as well.
Bytes encode(const DibImage& dib, const BgrTriple* key)
{
    EncodedBlock block;
    EXPECT_TRUE(blg_encode(dib, block, key));
    EXPECT_EQ(block.length, int32_t(block.data.size()));
    return block.data;
}

// A 4-bit picture, one pixel a table entry, from (red, green, blue) colours.
DibImage palette_row(const std::vector<BgrTriple>& colours)
{
    DibImage dib;
    // Four bits a pixel allow 16 indexes, so callers may pass at most 16 colours. Pixel i uses
    // entry i, so equal colours still have entries of their own.
    EXPECT_TRUE(dib_alloc(dib, int(colours.size()), 1, 4, uint32_t(colours.size())));
    for (size_t i = 0; i < colours.size(); ++i) {
        dib_set_palette_entry(dib, uint32_t(i), colours[i]);
        dib_put_index(dib, int(i), 0, uint32_t(i));
    }
    return dib;
}

BgrTriple grey(uint8_t v)
{
    return BgrTriple{v, v, v};
}

// One file and the picture it must give. A masked file has the key colour as an extra last table
// entry, so index 2 (two colours) or 4 (four greys) marks a transparent pixel.
struct ReadCase {
    const char* what;
    Bytes file;
    int bpp;
    std::vector<BgrTriple> table;
    std::vector<uint32_t> indexes;  // top row first
    bool transparent;
};

TEST(BlgFormat, ReadsEachKindIntoSlotOne)
{
    // A set bit is ink, so for four greys the index is 3 minus the first data plane's bit minus
    // twice the second's. In the masked greys, 0xE8, 0xA8 and 0xC8 give pixel 1 the bits 1, 0, 1:
    // opaque, index 3 - 2 = 1, grey 85. Pixel 3 has a clear mask bit and takes index 4.
    const std::vector<ReadCase> cases = {
        {"two colours",
         blg_file(1, 0, 3, 2, {0xA0, 0x40}),
         1,
         {grey(0), grey(255)},
         {0, 1, 0, 1, 0, 1},
         false},
        {"four greys",
         blg_file(2, 0, 4, 1, {0xA0, 0xC0}),
         4,
         {grey(0), grey(85), grey(170), grey(255)},
         {0, 1, 2, 3},
         false},
        {"two colours and mask",
         blg_file(2, 1, 3, 1, {0xC0, 0x80}),
         4,
         {grey(0), grey(255), GREEN},
         {0, 1, 2},
         true},
        {"four greys and mask",
         blg_file(3, 1, 5, 1, {0xE8, 0xA8, 0xC8}),
         4,
         {grey(0), grey(85), grey(170), grey(255), GREEN},
         {0, 1, 2, 4, 0},
         true},
    };
    for (const ReadCase& c : cases) {
        ImageList list;
        ASSERT_TRUE(blg_decode(c.file, list)) << c.what;
        const DibImage& dib = list.images[1];
        EXPECT_EQ(list.first, 1) << c.what;
        EXPECT_EQ(list.count, 1) << c.what;
        EXPECT_EQ(dib.bpp(), c.bpp) << c.what;
        EXPECT_EQ(dib.colours, c.table.size()) << c.what;
        // Nothing in the built header sets a resolution, so this value comes from the reader.
        EXPECT_EQ(dib.x_ppm(), 2500) << c.what;
        for (size_t i = 0; i < c.table.size(); ++i)
            EXPECT_EQ(dib_palette_entry(dib, uint32_t(i)), c.table[i]) << c.what << i;
        EXPECT_EQ(indexes_of(dib), c.indexes) << c.what;
        EXPECT_EQ(list.transparent != 0, c.transparent) << c.what;
        if (c.transparent) {
            EXPECT_EQ(list.key, GREEN) << c.what;
        }
    }
}

// Black is entry 0, so a set file bit becomes index 0 and each byte is stored inverted: 0xC0 gives
// 0x3F, 0x40 gives 0xBF. The six unused bits of the second byte end up set, which matters to code
// that compares raw rows.
TEST(BlgFormat, TwoColoursReadAsComplementWithPaddingBitsSet)
{
    ImageList list;
    ASSERT_TRUE(blg_decode(blg_file(1, 0, 10, 1, {0xC0, 0x40}), list));
    const DibImage& dib = list.images[1];
    EXPECT_EQ(dib.row(0)[0], 0x3F);
    EXPECT_EQ(dib.row(0)[1], 0xBF);
    EXPECT_EQ(dib_pixel(dib, 0, 0), rgb_colorref(0, 0, 0));
    EXPECT_EQ(dib_pixel(dib, 2, 0), rgb_colorref(255, 255, 255));
    EXPECT_EQ(dib_pixel(dib, 9, 0), rgb_colorref(0, 0, 0));
}

TEST(BlgFormat, RefusesImpossibleOrCutFiles)
{
    // The "no data plane" to "zero height" files carry exactly the data their header calls for, so
    // the refusal must come from the count, flag or side itself. Two planes of 9 by 2 pixels need
    // 2 * 2 * 2 = 8 bytes, hence 7 and 9 both fail.
    const std::vector<std::pair<const char*, Bytes>> bad = {
        {"empty", {}},
        {"short header", {0, 0, 1, 0, 1, 0, 1}},
        {"no data plane", blg_file(0, 0, 1, 1, {})},
        {"mask only", blg_file(1, 1, 1, 1, {0x80})},
        {"three data planes", blg_file(3, 0, 1, 1, {0, 0, 0})},
        {"three data planes and mask", blg_file(4, 1, 1, 1, {0, 0, 0, 0})},
        {"mask flag 2", blg_file(3, 2, 1, 1, {0, 0, 0})},
        {"zero width", blg_file(1, 0, 0, 1, {})},
        {"zero height", blg_file(1, 0, 1, 0, {})},
        {"one byte short", blg_file(2, 0, 9, 2, Bytes(7, 0))},
        {"one byte over", blg_file(2, 0, 9, 2, Bytes(9, 0))},
        {"huge sides", blg_file(1, 0, 0xFFFF, 0xFFFF, Bytes(64, 0))},
    };
    for (const auto& [what, file] : bad) {
        ImageList list;
        EXPECT_FALSE(blg_decode(file, list)) << what;
        EXPECT_TRUE(list.images[1].empty()) << what;
        EXPECT_EQ(list.count, 0) << what;
    }
}

// Classes follow the plain mean of the three channels, so blue 126 alone has mean 42 and must be
// dark grey; the usual luma weights would give about 14 and make it black.
TEST(BlgFormat, GreyClassEdges)
{
    // Means 41 | 42 | 127 | 128 | 211 | 212, and pure red (mean 85).
    const DibImage dib = palette_row({grey(41), BgrTriple{126, 0, 0}, grey(127), grey(128),
                                      BgrTriple{123, 255, 255}, grey(212), BgrTriple{0, 0, 255}});
    // black: both planes; dark grey: plane 2; light grey: plane 1; white: none.
    EXPECT_EQ(encode(dib, nullptr), blg_file(2, 0, 7, 1, {0x98, 0xE2}));
}

TEST(BlgFormat, MaskPlaneAndDroppedSecondPlane)
{
    const BgrTriple red{0, 0, 255};
    struct Case {
        const char* what;
        DibImage dib;
        const BgrTriple* key;
        Bytes expected;
    };
    // Black sets both data planes and white neither, so without greys the planes are equal. Key
    // pixels are clear in the data planes too: red has mean 85 and would otherwise set the second
    // plane and make them differ. A key that no pixel uses still yields a mask, here 0xC0 with
    // both pixels opaque.
    const std::vector<Case> cases = {
        // Only black and white: with a mask the equal second plane goes, without it stays.
        {"black and white, key", palette_row({grey(0), grey(255), red}), &red,
         blg_file(2, 1, 3, 1, {0xC0, 0x80})},
        {"black and white, no key", palette_row({grey(0), grey(255), grey(250)}), nullptr,
         blg_file(2, 0, 3, 1, {0x80, 0x80})},
        {"greys, key", palette_row({grey(0), grey(100), red, grey(150)}), &red,
         blg_file(3, 1, 4, 1, {0xD0, 0x90, 0xC0})},
        {"key not used", palette_row({grey(0), grey(255)}), &GREEN,
         blg_file(2, 1, 2, 1, {0xC0, 0x80})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(c.dib, c.key), c.expected) << c.what;
}

// A 1-bit picture needs a single data plane, so the header counts one plane, or two with a key.
// Blue matches no pixel here, which makes both mask rows 0xE0.
TEST(BlgFormat, OneBitPictures)
{
    const DibImage dib = mono({"#.#", ".##"});
    const BgrTriple white{255, 255, 255};
    const BgrTriple blue{255, 0, 0};
    EXPECT_EQ(encode(dib, nullptr), blg_file(1, 0, 3, 2, {0xA0, 0x60}));
    // With a key the non-key pixels are opaque in the mask (a white key leaves the ink).
    EXPECT_EQ(encode(dib, &white), blg_file(2, 1, 3, 2, {0xA0, 0x60, 0xA0, 0x60}));
    EXPECT_EQ(encode(dib, &blue), blg_file(2, 1, 3, 2, {0xE0, 0xE0, 0xA0, 0x60}));
}

TEST(BlgFormat, EncoderRefusesOtherDepths)
{
    for (int bpp : {8, 16, 24}) {
        DibImage dib;
        ASSERT_TRUE(dib_create(dib, 4, 4, bpp, nullptr));
        EncodedBlock block;
        EXPECT_FALSE(blg_encode(dib, block, nullptr)) << bpp;
        EXPECT_TRUE(block.data.empty());
    }
    EncodedBlock block;
    EXPECT_FALSE(blg_encode(DibImage{}, block, nullptr));
}

// Bytes survive because these files have zero padding and clear data bits under transparent
// pixels, just as the encoder writes them. In the last file, mask row 0x7F, 0x00 hides pixels 0
// and 8, and both data planes are clear there.
TEST(BlgFormat, FilesReadAndWrittenAgainKeepTheirBytes)
{
    TempDir dir;
    const std::vector<Bytes> files = {
        blg_file(1, 0, 10, 2, {0xC0, 0x40, 0x12, 0x80}),  // two colours keep their ink
        blg_file(2, 0, 4, 2, {0xA0, 0x50, 0xC0, 0x30}),
        blg_file(2, 1, 3, 1, {0xC0, 0x80}),
        blg_file(3, 1, 9, 2,
                 {0xFF, 0x80, 0x7F, 0x00, 0xA5, 0x00, 0x21, 0x00, 0x5A, 0x80, 0x11, 0x00}),
    };
    for (const Bytes& file : files) {
        const std::string out = dir.file("out.blg");
        ImageList list;
        ASSERT_TRUE(blg_decode(file, list));
        // Passing the key only for a transparent list makes the encoder write a mask exactly when
        // the file had one.
        ASSERT_TRUE(blg_write(list.images[1], out, list.transparent ? &list.key : nullptr));
        EXPECT_EQ(file_bytes(out), file);
    }
    EXPECT_FALSE(blg_write(mono({"#"}), dir.file("no/dir.blg"), nullptr));
}

TEST(BlgFormat, PicturesWrittenAndReadBackKeepTheirColours)
{
    const BgrTriple red{0, 0, 255};
    // The four greys are the very shades the reader gives its classes, so they come back
    // unchanged; only red can change.
    const DibImage greys = palette_row({grey(0), grey(85), grey(170), grey(255), red});
    const DibImage ink = mono({"#..#", ".##.", "...."});
    struct Case {
        const DibImage* dib;
        const BgrTriple* key;
    };
    for (auto [dib, key] : {Case{&greys, &red}, Case{&greys, nullptr}, Case{&ink, nullptr}}) {
        ImageList list;
        ASSERT_TRUE(blg_decode(encode(*dib, key), list));
        std::vector<ColorRef> expected = colours_of(*dib);
        if (key)
            for (ColorRef& c : expected)
                if (c == colorref_of(*key))
                    c = colorref_of(GREEN);
        if (!key && dib == &greys)
            expected.back() = rgb_colorref(85, 85, 85);  // red has mean 85
        EXPECT_EQ(colours_of(list.images[1]), expected);
    }
}

}  // namespace
