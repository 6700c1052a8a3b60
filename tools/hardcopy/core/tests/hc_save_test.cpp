/*
 * Saves small composed pictures with hc_save into a temporary folder and decodes the files again,
 * so a format passes by the pixels that come back and not by the return value alone. Pictures are
 * built with the dib functions: a 24-bit ramp, a 1-bit dot row, and a ramp with a keyed frame
 * canvas. The lossless formats must match exactly, while JPEG is held to a tolerance or to light
 * and dark bounds. Refused names and failed writes are checked by their result codes.
 */
#include "hardcopy/core/hc_save.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "imaging/codecs/bmp.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/codecs/png_read.h"
#include "platform/file_io.h"
#include "support/pty_module.h"

namespace {

std::vector<uint8_t> bytes_of(const std::string& path)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(file_read_all(path, bytes, 1 << 20)) << path;
    return bytes;
}

// A 24-bit picture with a colour ramp.
DibImage ramp(int w, int h)
{
    DibImage d;
    EXPECT_TRUE(dib_alloc(d, w, h, 24, 0));
    // Both products stay within a byte up to 32 pixels a side; the 16 by 12 picture reaches 120 in
    // x and 88 in y. The third channel is 100 everywhere.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, rgb_colorref(uint8_t(x * 8), uint8_t(y * 8), 100));
    return d;
}

// Gives the largest difference in one colour channel over the whole picture. It walks the size of
// a, so the caller must have checked that b is as large.
int worst(const DibImage& a, const DibImage& b)
{
    int w = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            BgrTriple p = bgr_of(dib_pixel(a, x, y)), q = bgr_of(dib_pixel(b, x, y));
            w = std::max({w, std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r)});
        }
    return w;
}

TEST(HcSave, EachFormatReadsBackAsThePicture)
{
    PtyTempDir dir;
    Composed c;
    c.picture = ramp(16, 12);
    struct Row {
        const char* name;
        int tolerance;
    };
    // The mixed case of the names also shows that the extension is matched without regard to case.
    // At quality 95 JPEG may be off by 12 per channel.
    for (const Row& r : {Row{"a.BMP", 0}, Row{"b.png", 0}, Row{"c.Jpg", 12}}) {
        const std::string path = dir / r.name;
        ASSERT_EQ(hc_save(c, std::nullopt, path, 95), HcSaveResult::SAVED) << r.name;
        DibImage back;
        if (std::string(r.name).ends_with("BMP")) {
            ASSERT_TRUE(bmp_read(back, path));
        } else if (std::string(r.name).ends_with("png")) {
            int16_t transparent = -1;
            BgrTriple key;
            ASSERT_TRUE(png_decode(bytes_of(path), back, transparent, key));
            EXPECT_EQ(transparent, 0);  // no transparency
        } else {
            ASSERT_TRUE(jpeg_decode(bytes_of(path), back));
        }
        ASSERT_EQ(back.width(), 16);
        ASSERT_EQ(back.height(), 12);
        EXPECT_LE(worst(c.picture, back), r.tolerance) << r.name;
    }
    EXPECT_EQ(hc_save(c, std::nullopt, dir / "d.gif", 90), HcSaveResult::UNKNOWN_EXTENSION);
    std::string why;
    // The folder "missing" is not created, so the file cannot be opened, and the reason must be
    // filled in.
    EXPECT_EQ(hc_save(c, std::nullopt, dir / "missing/e.bmp", 90, &why), HcSaveResult::FAILED);
    EXPECT_FALSE(why.empty());
}

// The default settings (scheme "monochrome", no frame) compose the hardcopy itself: a 1-bit
// picture, which every format takes.
TEST(HcSave, AMonochromeHardcopySavesInEveryFormat)
{
    PtyTempDir dir;
    Composed c;
    ASSERT_TRUE(dib_alloc(c.picture, 16, 8, 1, 2));
    dib_set_palette_entry(c.picture, 0, {255, 255, 255});
    for (int x = 0; x < 16; x += 2)
        dib_put_index(c.picture, x, 3, 1);  // entry 1: black
    for (const char* name : {"m.bmp", "m.png", "m.jpg"}) {
        std::string why;
        ASSERT_EQ(hc_save(c, std::nullopt, dir / name, 90, &why), HcSaveResult::SAVED)
            << name << ": " << why;
    }
    DibImage back;
    ASSERT_TRUE(jpeg_decode(bytes_of(dir / "m.jpg"), back));
    // Row 3 alternates dark and light pixels, which JPEG blurs into each other, so the test asks
    // for bounds and not for 0 and 255.
    EXPECT_LT(bgr_of(dib_pixel(back, 0, 3)).g, 64);   // a dot: dark
    EXPECT_GT(bgr_of(dib_pixel(back, 1, 0)).g, 192);  // background: light
}

TEST(HcSave, KeyedFrameSavesAsTransparentOutside)
{
    PtyTempDir dir;
    const BgrTriple key = {0, 255, 0};
    Composed c;
    c.framed = true;
    c.picture = ramp(8, 8);
    ASSERT_TRUE(dib_alloc(c.frame_canvas, 8, 8, 24, 0));
    // The ramp has 100 in the channel where the key has 0, so no picture pixel equals the key by
    // chance.
    dib_set_pixel(c.frame_canvas, 0, 0, colorref_of(key));  // the outside: one corner
    dib_set_pixel(c.frame_canvas, 7, 7, colorref_of(key));
    ASSERT_EQ(hc_save(c, key, dir / "f.PNG", 90), HcSaveResult::SAVED);
    DibImage back;
    int16_t transparent = -1;
    BgrTriple got_key;
    ASSERT_TRUE(png_decode(bytes_of(dir / "f.PNG"), back, transparent, got_key));
    ASSERT_NE(transparent, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool outside = (x == 0 && y == 0) || (x == 7 && y == 7);
            // The comparison uses the key the decoder reports, so the test does not depend on the
            // colour the file holds for its transparent pixels.
            EXPECT_EQ(bgr_of(dib_pixel(back, x, y)) == got_key, outside) << x << "," << y;
            if (!outside) {
                EXPECT_EQ(dib_pixel(back, x, y), dib_pixel(c.picture, x, y));
            }
        }
}

}  // namespace
