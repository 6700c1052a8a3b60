/*
 * Checks the JPEG reader and writer, and the resolution arithmetic they need, against
 * libjpeg-turbo called directly. Most tests build a synthetic picture, turn it into file bytes in
 * memory, decode those and compare the result with the source or with the library's own output.
 * Files come from the project's encoder or, for grey, CMYK and progressive input, straight from
 * libjpeg. Some tests patch or cut the bytes between encoding and decoding, to reach densities and
 * damage that the encoder would not produce. The last test goes through real files, to check what
 * a refused write leaves behind.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cmath>
#include <cstring>
#include <random>

#include "imaging/codecs/jpeg.h"
#include "modbmp_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit picture of smooth colours with some detail.
DibImage photo(int w, int h)
{
    DibImage d;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so work
    // only in void functions. The other helpers that return a result do the same.
    EXPECT_TRUE(dib_alloc(d, w, h, 24, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = d.row(y) + 3 * x;
            // The sine stays within 28 to 228, so the conversion to a byte cannot wrap. The red
            // ramp stays below 255, since x + y is at most w + h - 2.
            p[0] = uint8_t(128 + 100 * std::sin(x * 0.05));
            p[1] = uint8_t(128 + 100 * std::cos(y * 0.07));
            p[2] = uint8_t((x + y) * 255 / (w + h));
        }
    return d;
}

// libjpeg-turbo's own decode of a file: rows top first, blue, green, red.
Bytes reference_decode(const Bytes& file, int& w, int& h)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    // The standard error manager ends the process on a fatal error, so this helper suits only
    // files already known to decode.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    // Must stand between jpeg_read_header, which sets a default output colour space, and
    // jpeg_start_decompress, which acts on it and makes the output size final.
    cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    w = int(cinfo.output_width);
    h = int(cinfo.output_height);
    Bytes out(size_t(w) * size_t(h) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Rows are packed without padding, unlike DIB rows, so callers compare 3 * w bytes a row.
        // The library advances output_scanline itself.
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * size_t(w) * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// A file written by libjpeg itself from rows of the given colour space.
Bytes reference_encode(int w, int h, int components, J_COLOR_SPACE space, const Bytes& pixels,
                       bool progressive = false)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // Reads in_color_space, so that has to be set already. It also resets quality and scan
    // settings, which is why those two calls follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) +
                       size_t(cinfo.next_scanline) * size_t(w * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Buffer and size are final only after jpeg_finish_compress. The library allocated the buffer
    // with malloc and jpeg_destroy_compress does not release it, hence the copy and the free.
    Bytes out(buf, buf + size);
    free(buf);
    return out;
}

Bytes encode(const DibImage& d, int quality = 90)
{
    Bytes out;
    EXPECT_TRUE(jpeg_encode(d, quality, out));
    return out;
}

DibImage decode_ok(const Bytes& file)
{
    DibImage d;
    const ImgStatus s = jpeg_decode(file, d);
    EXPECT_TRUE(s) << s;
    return d;
}

// JFIF APP0 fields behind SOI and the APP0 marker and length.
constexpr size_t JFIF_UNIT = 13, JFIF_X = 14, JFIF_Y = 16;

}  // namespace

TEST(Jpeg, ScaleRoundRoundsHalvesUp)
{
    // 72 * 100 / 2.54 is 2834.6, which gives 2835: dots per inch to pixels per metre. Swapping the
    // last two arguments goes back, as 2835 * 2.54 / 100 is 72.009, which gives 72.
    EXPECT_EQ(scale_round(72, 100, 2.54), 2835);
    EXPECT_EQ(scale_round(96, 100, 2.54), 3780);
    EXPECT_EQ(scale_round(2835, 2.54, 100), 72);
    EXPECT_EQ(scale_round(3780, 2.54, 100), 96);
    EXPECT_EQ(scale_round(1, 1, 2), 1);
    EXPECT_EQ(scale_round(3, 1, 2), 2);
    EXPECT_EQ(scale_round(1, 1, 3), 0);
}

TEST(Jpeg, DensityBecomesPixelsPerMetre)
{
    const Bytes base = encode(photo(16, 8));
    // The tag, version and length fields in front put the unit at byte 13: 2 (SOI) + 2 (marker) +
    // 2 (length) + 5 ("JFIF" and its zero) + 2 (version).
    ASSERT_EQ(base[JFIF_UNIT], 1);
    // Unit 1 is dots per inch and unit 2 dots per centimetre, so 28 becomes 2800. Unit 0 gives
    // only an aspect ratio and 3 is undefined; both fall back to 2835, which is 72 dpi. A zero
    // density falls back for its own axis alone: 0 x 96 gives 2835 and 3780.
    struct Case {
        int unit, x, y;
        int32_t want_x, want_y;
    } cases[] = {{1, 72, 72, 2835, 2835}, {1, 96, 300, 3780, 11811}, {2, 28, 40, 2800, 4000},
                 {1, 0, 96, 2835, 3780},  {0, 1, 1, 2835, 2835},     {3, 500, 500, 2835, 2835}};
    for (const Case& c : cases) {
        Bytes f = base;
        f[JFIF_UNIT] = uint8_t(c.unit);
        // Densities are stored high byte first: 300 is written as 1, 44.
        f[JFIF_X] = uint8_t(c.x >> 8);
        f[JFIF_X + 1] = uint8_t(c.x);
        f[JFIF_Y] = uint8_t(c.y >> 8);
        f[JFIF_Y + 1] = uint8_t(c.y);
        const DibImage d = decode_ok(f);
        EXPECT_EQ(d.x_ppm(), c.want_x) << c.unit << " " << c.x;
        EXPECT_EQ(d.y_ppm(), c.want_y) << c.unit << " " << c.y;
    }
}

TEST(Jpeg, WritingUsesDotsPerInchAndTheQualityRule)
{
    DibImage d = photo(40, 30);
    d.set_x_ppm(2835);
    d.set_y_ppm(3780);
    const Bytes f = encode(d, 75);
    EXPECT_EQ(f[JFIF_UNIT], 1);
    EXPECT_EQ(f[JFIF_X] << 8 | f[JFIF_X + 1], 72);
    EXPECT_EQ(f[JFIF_Y] << 8 | f[JFIF_Y + 1], 96);
    const Bytes q80 = encode(d, 80);
    // Qualities outside the range are not clamped to the nearest end but replaced by 80, while 100
    // is still accepted as it is.
    EXPECT_EQ(encode(d, 101), q80);
    EXPECT_EQ(encode(d, -1), q80);
    EXPECT_NE(encode(d, 100), q80);

    // 2 x 2 chroma: the luminance component's sampling factors in the frame header are 0x22.
    size_t sof = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    // Behind the two marker bytes come length (2), precision (1), height (2), width (2) and
    // component count (1). The first component's id is therefore at offset 10 and its sampling
    // byte at 11; each component takes 3 bytes, which puts the second one's at 14.
    EXPECT_EQ(f[sof + 11], 0x22);
    EXPECT_EQ(f[sof + 14], 0x11);
}

TEST(Jpeg, PixelsAreLibjpegTurbosOwnAndCloseToTheSource)
{
    // Sizes that do not fill whole 16 x 16 blocks, such as 17 x 9, make the decoder crop the
    // padded edge blocks.
    for (auto [w, h] : {std::pair{1, 1}, {17, 9}, {64, 48}, {333, 101}}) {
        const DibImage src = photo(w, h);
        const Bytes file = encode(src, 95);
        const DibImage d = decode_ok(file);
        ASSERT_EQ(d.bpp(), 24);
        ASSERT_EQ(d.width(), w);
        ASSERT_EQ(d.height(), h);
        int rw = 0, rh = 0;
        const Bytes ref = reference_decode(file, rw, rh);
        int worst = 0;
        for (int y = 0; y < h; ++y) {
            EXPECT_EQ(0,
                      std::memcmp(d.row(y), ref.data() + size_t(y) * size_t(w) * 3, size_t(w) * 3))
                << y;
            for (int i = 0; i < 3 * w; ++i)
                worst = std::max(worst, std::abs(d.row(y)[i] - src.row(y)[i]));
        }
        EXPECT_LE(worst, 40) << w << "x" << h;  // quality 95 with 2 x 2 chroma on smooth colours
    }
}

TEST(Jpeg, GreyAndCmykFilesBecomeColourPictures)
{
    Bytes grey(8 * 4);
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = uint8_t(i * 8);
    const DibImage g = decode_ok(reference_encode(8, 4, 1, JCS_GRAYSCALE, grey));
    for (int x = 0; x < 8; ++x) {
        const uint8_t* p = g.row(1) + 3 * x;
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[1], p[2]);
        EXPECT_NEAR(p[0], grey[8 + size_t(x)], 3);
    }
    // Adobe CMYK (stored inverted): 255 = no ink.
    Bytes cmyk;
    // The colour changes at x = 8, exactly on a block border, so each 8 x 8 block is uniform and
    // compression cannot blur the edge into the sampled pixels.
    for (int i = 0; i < 16 * 8; ++i) {
        const bool left = i % 16 < 8;
        cmyk.insert(cmyk.end(), {255, uint8_t(left ? 255 : 0), uint8_t(left ? 255 : 0), 255});
    }
    const DibImage c = decode_ok(reference_encode(16, 8, 4, JCS_CMYK, cmyk));
    const uint8_t* white = c.row(4) + 3 * 1;
    const uint8_t* cyan_free_red = c.row(4) + 3 * 14;  // magenta + yellow ink: red
    EXPECT_GE(white[0], 245);
    EXPECT_GE(white[2], 245);
    EXPECT_LE(cyan_free_red[0], 10);
    EXPECT_LE(cyan_free_red[1], 10);
    EXPECT_GE(cyan_free_red[2], 245);
}

TEST(Jpeg, RowPaddingAndHeaderOfTheNewPictureAreSet)
{
    // Widths whose rows need 1, 2 and 3 bytes of padding, from colour, grey and CMYK files,
    // baseline and progressive; the rows come from the library in batches of its own, and
    // heights that are not a multiple of them leave a short last batch. 333 x 41 makes a block
    // of several pages. Every pixel is libjpeg-turbo's own, bottom row stored first.
    struct Case {
        int components;
        int w, h;
        bool progressive;
    } cases[] = {{3, 1, 1, false},    {3, 2, 3, false},   {3, 3, 9, false}, {3, 17, 5, false},
                 {3, 333, 41, false}, {3, 331, 37, true}, {3, 6, 19, true}, {1, 5, 4, false},
                 {1, 333, 41, false}, {1, 179, 23, true}, {4, 6, 3, false}, {4, 7, 20, false},
                 {4, 45, 18, true}};
    for (const Case& c : cases) {
        Bytes file;
        if (c.components == 3 && !c.progressive) {
            file = encode(photo(c.w, c.h));
        } else {
            Bytes pixels(size_t(c.w) * size_t(c.h) * size_t(c.components));
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t(i * 7 + i / 5);
            const J_COLOR_SPACE space =
                c.components == 1 ? JCS_GRAYSCALE : (c.components == 3 ? JCS_RGB : JCS_CMYK);
            file = reference_encode(c.w, c.h, c.components, space, pixels, c.progressive);
        }
        DibImage clean;
        ASSERT_TRUE(dib_alloc(clean, c.w, c.h, 24, 0));
        // Takes the size of the block the decoded picture will need, so clean has to be allocated
        // first; the size assertion below confirms that they agree.
        modbmp_test::dirty_heap(clean.packed.size());
        const DibImage d = decode_ok(file);
        ASSERT_EQ(d.packed.size(), clean.packed.size()) << c.w << "x" << c.h;
        EXPECT_EQ(modbmp_test::nonzero_row_tails(d), 0u) << c.components << ", " << c.w;
        // The header comparison covers the resolution too, which depends on the file's density, so
        // it is copied over to leave only the other fields to differ.
        clean.set_x_ppm(d.x_ppm());
        clean.set_y_ppm(d.y_ppm());
        EXPECT_EQ(0, std::memcmp(d.header(), clean.header(), clean.bits_offset))
            << c.components << ", " << c.w;
        // libjpeg cannot convert CMYK to JCS_EXT_BGR, so reference_decode would end in a fatal
        // error here.
        if (c.components == 4)
            continue;  // converted here, checked by colour above
        int rw = 0, rh = 0;
        const Bytes ref = reference_decode(file, rw, rh);
        for (int y = 0; y < c.h; ++y)
            ASSERT_EQ(0, std::memcmp(d.storage_row(c.h - 1 - y),
                                     ref.data() + size_t(y) * size_t(c.w) * 3, size_t(c.w) * 3))
                << c.components << ", " << c.w << "x" << c.h << ", row " << y;
    }
}

TEST(Jpeg, DamagedFilesFailWithAReason)
{
    const Bytes good = encode(photo(120, 80), 90);
    std::vector<std::pair<const char*, Bytes>> bad;
    bad.emplace_back("empty", Bytes{});
    bad.emplace_back("not a JPEG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0});
    // libjpeg by itself only warns about data that ends early and fills in the rest, so the
    // decoder has to turn such warnings into failures for this case to pass.
    bad.emplace_back("truncated", Bytes(good.begin(), good.begin() + ptrdiff_t(good.size() / 2)));
    bad.emplace_back("header only", Bytes(good.begin(), good.begin() + 200));
    Bytes corrupt = good;
    for (size_t i = good.size() / 3; i < good.size() / 3 + 40; ++i)
        corrupt[i] = 0xFF;
    bad.emplace_back("corrupt", corrupt);
    for (auto& [name, file] : bad) {
        // A recognisable 2 x 2 picture, so that a failed decode which touched its output would
        // show.
        DibImage d = photo(2, 2);
        const ImgStatus s = jpeg_decode(file, d);
        EXPECT_FALSE(s) << name;
        EXPECT_FALSE(s.detail.empty()) << name;  // the library's words
        EXPECT_EQ(d.width(), 2) << name;         // unchanged
    }
}

TEST(Jpeg, FilesAreWrittenWholeOrNotAtAll)
{
    modbmp_test::TempDir dir;
    const std::string path = dir.file("p.jpg");
    DibImage d = photo(30, 20);
    ASSERT_TRUE(jpeg_write(d, path, 85));
    DibImage back;
    ASSERT_TRUE(jpeg_decode(modbmp_test::file_bytes(path), back));
    EXPECT_EQ(back.width(), 30);
    // 2500 * 2.54 / 100 is 63.5, rounded up to 64, and 64 * 100 / 2.54 is 2519.7, so the round
    // trip through whole dpi is not exact.
    EXPECT_EQ(back.x_ppm(), 2520);  // 2500 ppm is written as 64 dpi

    // Other depths: jpeg_write refuses them, jpeg_save converts a copy.
    DibImage mono;
    ASSERT_TRUE(dib_create(mono, 8, 8, 1, nullptr));
    // Taken while the file still holds the 30 x 20 picture: a refused write must leave an existing
    // file byte for byte as it was.
    const Bytes before = modbmp_test::file_bytes(path);
    EXPECT_FALSE(jpeg_write(mono, path, 80));
    EXPECT_EQ(modbmp_test::file_bytes(path), before);
    EXPECT_TRUE(jpeg_save(mono, path, 80));
    EXPECT_EQ(mono.bpp(), 1);
    ASSERT_TRUE(jpeg_decode(modbmp_test::file_bytes(path), back));
    EXPECT_EQ(back.width(), 8);
    EXPECT_EQ(back.bpp(), 24);
    EXPECT_FALSE(jpeg_write(d, dir.file("no/such/dir.jpg"), 80));
}
