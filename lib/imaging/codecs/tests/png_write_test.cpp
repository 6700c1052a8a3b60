/*
 * Encodes small bitmaps and checks the PNG output either chunk by chunk or by decoding it again.
 * Pictures come from palette_picture or dib_alloc, go through encode, and are split by chunks_of,
 * so that chunk order, header bytes, palette, transparency entries and inflated rows can be
 * compared exactly. The last test goes through png_write and works on real files in a temporary
 * directory. BgrTriple holds blue first while PNG stores red first, so expected bytes run in the
 * opposite order to the triples.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "imaging/codecs/png_read.h"
#include "png_test_files.h"
#include "imaging/codecs/png_write.h"
#include "modbmp_test_support.h"

using namespace png_test;

namespace {

constexpr BgrTriple WHITE{255, 255, 255};
constexpr BgrTriple BLACK{0, 0, 0};

// The gtest ASSERT macros need a void function, so a refusal is recorded with EXPECT and the
// buffer is returned either way. The defaults, no key and flag 0, ask for a picture without
// transparency.
Bytes encode(const DibImage& dib, const BgrTriple* key = nullptr, int trns = 0)
{
    Bytes out;
    EXPECT_TRUE(png_encode(dib, key, trns, out));
    return out;
}

// Returns the first match as a pointer into the caller's vector, so it is valid only as long as
// that vector lives. The null result for a missing type also serves to check that no tRNS was
// written.
const Chunk* find(const std::vector<Chunk>& chunks, const std::string& type)
{
    for (auto& c : chunks)
        if (c.type == type)
            return &c;
    return nullptr;
}

// The table size doubles as the colour count of the bitmap. Pixel indices are not set here; a test
// that cares about them writes them itself. The default 3 by 2 size is what the IHDR bytes below
// expect.
DibImage palette_picture(int bpp, const std::vector<BgrTriple>& table, int width = 3,
                         int height = 2)
{
    DibImage dib;
    EXPECT_TRUE(dib_alloc(dib, width, height, bpp, uint32_t(table.size())));
    for (size_t i = 0; i < table.size(); ++i)
        dib_set_palette_entry(dib, uint32_t(i), table[i]);
    return dib;
}

// Keeps file order, so one comparison covers the order of chunks as well as missing or extra ones.
std::vector<std::string> chunk_types(const std::vector<Chunk>& chunks)
{
    std::vector<std::string> t;
    for (auto& c : chunks)
        t.push_back(c.type);
    return t;
}

}  // namespace

TEST(PngWrite, PalettePicturesKeepTheirDepthAndMarkKeyEntries)
{
    // 1 bit, white and black: depth 1, two entries; with the key white, tRNS 0, 255.
    DibImage bw = palette_picture(1, {WHITE, BLACK});
    auto plain = chunks_of(encode(bw));
    EXPECT_EQ(chunk_types(plain), (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // Width 3 and height 2 as big-endian words, then depth 1, colour type 3 (palette), and zero
    // for compression, filter and interlace.
    EXPECT_EQ(plain[0].data, (Bytes{0, 0, 0, 3, 0, 0, 0, 2, 1, 3, 0, 0, 0}));
    EXPECT_EQ(plain[1].data, (Bytes{255, 255, 255, 0, 0, 0}));
    auto keyed = chunks_of(encode(bw, &WHITE));
    EXPECT_EQ(chunk_types(keyed),
              (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "IDAT", "IEND"}));
    EXPECT_EQ(keyed[2].data, (Bytes{0, 255}));

    // 4 bits with the key colour in two entries: two zero bytes.
    const BgrTriple key{10, 20, 30};
    DibImage four = palette_picture(4, {key, WHITE, key, BLACK});
    auto c4 = chunks_of(encode(four, &key));
    // Byte 8 of IHDR is the bit depth, after the two four-byte sizes; byte 9, used further down,
    // is the colour type.
    EXPECT_EQ(c4[0].data[8], 4);
    EXPECT_EQ(find(c4, "PLTE")->data, (Bytes{30, 20, 10, 255, 255, 255, 30, 20, 10, 0, 0, 0}));
    EXPECT_EQ(find(c4, "tRNS")->data, (Bytes{0, 255, 0, 255}));

    // 8 bits: depth 8; a table longer than the depth can index is cut to 2^depth.
    DibImage eight = palette_picture(8, std::vector<BgrTriple>(256, WHITE));
    EXPECT_EQ(chunks_of(encode(eight))[0].data[8], 8);
    // The temporary vector lives until the full expression ends, so the pointer from find is still
    // valid here. 256 entries of three bytes make 768.
    EXPECT_EQ(find(chunks_of(encode(eight)), "PLTE")->data.size(), 768u);
}

TEST(PngWrite, ColourPicturesWriteAlphaOrAKeyByTheFlag)
{
    const BgrTriple key{1, 2, 3};  // blue 1, green 2, red 3
    DibImage dib;
    ASSERT_TRUE(dib_alloc(dib, 3, 1, 24, 0));
    dib_set_pixel(dib, 0, 0, colorref_of(key));
    dib_set_pixel(dib, 1, 0, rgb_colorref(200, 100, 50));
    dib_set_pixel(dib, 2, 0, colorref_of(key));

    // No key: colour type 2 without tRNS. Rows of 1 + 9 bytes (no DIB padding).
    auto none = chunks_of(encode(dib));
    EXPECT_EQ(chunk_types(none), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(none[0].data[9], 2);
    EXPECT_EQ(zlib_inflate(none[1].data), (Bytes{0, 3, 2, 1, 200, 100, 50, 3, 2, 1}));

    // A key and the flag 0: colour with alpha, 0 on the key colour, whose values stay.
    auto alpha = chunks_of(encode(dib, &key, 0));
    EXPECT_EQ(alpha[0].data[9], 6);
    EXPECT_EQ(find(alpha, "tRNS"), nullptr);
    // One filter byte and three pixels of four bytes: alpha is 0 for both key pixels and 255 for
    // the middle one.
    EXPECT_EQ(zlib_inflate(find(alpha, "IDAT")->data),
              (Bytes{0, 3, 2, 1, 0, 200, 100, 50, 255, 3, 2, 1, 0}));

    // The flag 1: colour type 2 and tRNS 0, R, 0, G, 0, B.
    auto trns = chunks_of(encode(dib, &key, 1));
    EXPECT_EQ(trns[0].data[9], 2);
    // For colour type 2, tRNS holds one 16-bit sample per channel, so an 8-bit red of 3 becomes 0,
    // 3.
    EXPECT_EQ(find(trns, "tRNS")->data, (Bytes{0, 3, 0, 2, 0, 1}));
}

TEST(PngWrite, SixteenBitPixelsAreExpanded)
{
    struct Case {
        uint32_t compression, red_mask;
        uint16_t pixel;
        Bytes rgb;
    };
    // Full channels must come out as 255 whether they have 5 or 6 bits: green is 0x07E0 beside red
    // mask 0xF800, but 0x03E0 beside 0x7C00. The last case has no masks and is read as 5-6-5; as
    // 5-5-5, 0xF800 would give red 30 of 31, not full red.
    const Case cases[] = {
        {DIB_BI_BITFIELDS, 0xF800, 0xF800, {255, 0, 0}},
        {DIB_BI_BITFIELDS, 0xF800, 0x07E0, {0, 255, 0}},
        {DIB_BI_BITFIELDS, 0xF800, 0x001F, {0, 0, 255}},
        {DIB_BI_BITFIELDS, 0x7C00, 0x7C00, {255, 0, 0}},
        {DIB_BI_BITFIELDS, 0x7C00, 0x03E0, {0, 255, 0}},
        {DIB_BI_RGB, 0, 0xF800, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        DibImage dib;
        ASSERT_TRUE(dib_alloc(dib, 1, 1, 16, 0));
        dib.set_header_u32(DIB_BI_COMPRESSION, c.compression);
        // The red mask is the first word of the palette area. It is the only mask the test sets,
        // so the choice between the two layouts has to follow from it.
        put_le32(dib.palette(), c.red_mask);
        put_le16(dib.row(0), c.pixel);
        auto chunks = chunks_of(encode(dib));
        Bytes expected = {0};
        expected.insert(expected.end(), c.rgb.begin(), c.rgb.end());
        EXPECT_EQ(zlib_inflate(find(chunks, "IDAT")->data), expected)
            << std::hex << c.pixel << " " << c.red_mask;
    }
}

TEST(PngWrite, PalettePicturesReadBackAlike)
{
    const BgrTriple red{0, 0, 255}, grey{128, 128, 128}, teal{128, 128, 0};
    struct Case {
        int bpp;
        std::vector<BgrTriple> table;
    };
    // Both orders of black and white check that entries are not rearranged, and sixteen equal
    // greys that duplicates are not merged.
    for (const Case& c :
         {Case{1, {WHITE, BLACK}}, Case{1, {BLACK, WHITE}}, Case{4, {red, grey, teal}},
          Case{4, std::vector<BgrTriple>(16, grey)}, Case{8, {red, teal, WHITE, BLACK, grey}}}) {
        // Eleven pixels end inside a byte at the low depths: one byte and 3 bits at 1 bit, five
        // and a half bytes at 4 bits.
        DibImage dib = palette_picture(c.bpp, c.table, 11, 3);
        // The remainder keeps indices inside the table. With two entries this gives a
        // checkerboard; with sixteen, x = 3 and y = 0 gives 21 % 16 = 5.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                dib_put_index(dib, x, y, uint32_t(x * 7 + y) % uint32_t(c.table.size()));
        DibImage back;
        int16_t transparent = 0;
        BgrTriple key{};
        ASSERT_TRUE(png_decode(encode(dib), back, transparent, key));
        EXPECT_EQ(back.bpp(), c.bpp);
        // Has to stop the test on a mismatch, because the loop below reads that many entries from
        // both pictures.
        ASSERT_EQ(back.colours, dib.colours);
        for (uint32_t i = 0; i < dib.colours; ++i)
            EXPECT_EQ(dib_palette_entry(back, i), dib_palette_entry(dib, i));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 11; ++x)
                EXPECT_EQ(dib_get_index(back, x, y), dib_get_index(dib, x, y));
        EXPECT_EQ(transparent, 0);
    }
}

TEST(PngWrite, UnknownDepthsAndEmptyPicturesAreRefused)
{
    Bytes out;
    EXPECT_FALSE(png_encode(DibImage{}, nullptr, 0, out));
    DibImage dib;
    ASSERT_TRUE(dib_alloc(dib, 2, 2, 24, 0));
    // The bit count is patched into an otherwise valid picture, so the refusal can only come from
    // the depth.
    dib.set_header_u16(DIB_BI_BITCOUNT, 2);
    EXPECT_FALSE(png_encode(dib, nullptr, 0, out));
}

TEST(PngWrite, AFailedWriteLeavesTheOldFile)
{
    std::string dir = (std::filesystem::temp_directory_path() / "png_write_XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir holds the real directory name only after
    // this call and path must be built later.
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string path = dir + "/pic.png";
    DibImage dib = palette_picture(4, {WHITE, BLACK});
    ASSERT_TRUE(png_write(dib, nullptr, 0, path));
    // Writes over the file just made, this time with a key. The transparent flag read back below
    // shows that the second picture replaced the first, which had none.
    ASSERT_TRUE(png_write(dib, &WHITE, 0, path));
    auto size_before = std::filesystem::file_size(path);
    DibImage back;
    int16_t transparent = 0;
    BgrTriple key{};
    ASSERT_TRUE(png_decode(modbmp_test::file_bytes(path), back, transparent, key));
    EXPECT_EQ(transparent, 1);

    // A picture that cannot be written, and a target that is a directory.
    EXPECT_FALSE(png_write(DibImage{}, nullptr, 0, path));
    EXPECT_EQ(std::filesystem::file_size(path), size_before);
    std::filesystem::create_directory(dir + "/sub");
    EXPECT_FALSE(png_write(dib, nullptr, 0, dir + "/sub"));
    EXPECT_TRUE(std::filesystem::is_directory(dir + "/sub"));
    EXPECT_FALSE(png_write(dib, nullptr, 0, dir + "/missing/pic.png"));
    // Counts what the successful and failed writes together left in the directory.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir))
        ++files;
    EXPECT_EQ(files, 2);  // pic.png and sub: no temporary file left behind
    std::filesystem::remove_all(dir);
}
