// Rendering a font file into bitmap glyphs; the font is loaded by file, never looked up.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/fonts/winfont.h"

namespace {

const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

WinFontImport import_of(int size, uint16_t first, uint16_t last, int32_t charset = 0)
{
    WinFontImport imp;
    imp.face = "DejaVu Sans";
    imp.font_file = TEST_FONT;
    imp.charset = charset;
    imp.size = size;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = first, .last_code = last};
    return imp;
}

// Rows of the list that hold ink in some glyph.
int inked_rows(const ImageList& list, int& height)
{
    height = list.images[list.first].height();
    int top = height, bottom = -1;
    for (int s = list.first; s < list.first + list.count; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        EXPECT_EQ(d.height(), height);
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x)
                if (dib_get_index(d, x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
    }
    return bottom - top + 1;
}

TEST(WinFont, CharsetNames)
{
    EXPECT_EQ(charset_name(0), "ANSI");
    EXPECT_EQ(charset_name(238), "EASTEUROPE");
    EXPECT_EQ(charset_name(-5), "UNICODES");
    EXPECT_EQ(charset_name(130), "130");
    EXPECT_EQ(charset_name(3), "  3");
    EXPECT_EQ(charset_name(2000000000), "2000000000");
}

TEST(WinFont, InkedHeightIsTheWantedHeight)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    for (int size : {8, 16, 24}) {
        WinFontImport imp = import_of(size, 32, 127);
        ImageList list;
        ASSERT_TRUE(winfont_render(imp, list)) << size;
        EXPECT_EQ(list.first, 32);
        EXPECT_EQ(list.count, 95);  // 127 (DEL) has no glyph in the font
        int height = 0;
        const int inked = inked_rows(list, height);
        EXPECT_EQ(height, size);
        EXPECT_LE(inked, size);
        EXPECT_GE(inked, size - 1) << size;
        EXPECT_EQ(list.images[65].bpp(), 1);
        EXPECT_EQ(list.images[65].x_ppm(), 2500);
        EXPECT_FALSE(imp.used_face.empty());
    }
}

TEST(WinFont, EveryGlyphHasTheWantedHeightOverTwoRanges)
{
    // Codes 32..127 and 160..255 (accents above capitals, descenders below): the search over
    // pixel sizes can end a row off, yet every glyph comes out at the height asked for, with
    // all its ink.
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/";
    const struct {
        std::string file;
        int bold;
    } faces[] = {{dejavu + "DejaVuSans.ttf", 0},
                 {dejavu + "DejaVuSans.ttf", 1},
                 {dejavu + "DejaVuSans-Bold.ttf", 1},
                 {liberation + "LiberationSans-Regular.ttf", 0},
                 {liberation + "LiberationSans-Bold.ttf", 1}};
    int tried = 0;
    for (const auto& face : faces) {
        if (!std::filesystem::exists(face.file))
            continue;
        for (int size : {8, 11, 12, 15, 16, 24, 31}) {
            WinFontImport imp = import_of(size, 32, 127);
            imp.font_file = face.file;
            imp.bold = face.bold;
            imp.range_count = 2;
            imp.ranges[1] = CodeRange{.first_code = 160, .last_code = 255};
            ImageList list;
            ASSERT_TRUE(winfont_render(imp, list)) << face.file << " " << size;
            int height = 0;
            const int inked = inked_rows(list, height);
            EXPECT_EQ(height, size) << face.file << " bold " << face.bold;
            EXPECT_LE(inked, size) << face.file << " bold " << face.bold;
            EXPECT_GE(inked, size - 2) << face.file << " bold " << face.bold << " " << size;
            ++tried;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "fonts-dejavu-core and fonts-liberation2 missing";
}

TEST(WinFont, TrimmingAndPaddingToTheWantedRows)
{
    // One glyph of a 6-row cell with ink in rows 2..3 from the top (top = 2, bottom = 2).
    const struct {
        int wanted;
        std::vector<int> ink_rows;  // the rows holding ink afterwards
    } cases[] = {
        {2, {0, 1}},  // the ink alone
        {4, {1, 2}},  // one row above, one below
        {6, {2, 3}},  // the whole cell: unchanged
        {9, {4, 5}},  // padded: one row below the cell, two above
        {1, {0}},     // ink higher than the band: its lower row stays
    };
    for (const auto& c : cases) {
        ImageList list;
        list.first = 65;
        list.count = 1;
        DibImage& d = list.images[65];
        ASSERT_TRUE(dib_create(d, 3, 6, 1, nullptr));
        d.row(2)[0] = 0x80;  // rows counted from the top
        d.row(3)[0] = 0x40;
        winfont_trim_rows(list, c.wanted, 2, 2);
        ASSERT_EQ(d.height(), c.wanted);
        std::vector<int> rows;
        for (int y = 0; y < d.height(); ++y)
            if (d.row(y)[0] != 0)
                rows.push_back(y);
        EXPECT_EQ(rows, c.ink_rows) << c.wanted;
    }
}

TEST(WinFont, RangesCodePagesAndUnicodeMode)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    // A code in two ranges is rendered once; Unicode mode lays glyphs into consecutive slots.
    WinFontImport imp = import_of(16, 0x41, 0x43, -33);
    imp.range_count = 2;
    imp.ranges[1] = CodeRange{.first_code = 0x3A9, .last_code = 0x3A9};  // Greek capital omega
    ImageList list;
    ASSERT_TRUE(winfont_render(imp, list));
    EXPECT_EQ(list.first, 33);
    EXPECT_EQ(list.count, 4);
    EXPECT_EQ(list.images[36].x_ppm(), 0x3A9);
    EXPECT_EQ(list.images[36].y_ppm(), 0);

    WinFontImport twice = import_of(16, 65, 70);
    twice.range_count = 2;
    twice.ranges[1] = CodeRange{.first_code = 68, .last_code = 68};
    ASSERT_TRUE(winfont_render(twice, list));
    EXPECT_EQ(list.first, 65);
    EXPECT_EQ(list.count, 6);

    // Code 0xD9 is omega in the Greek code page and U-grave in the Western one.
    WinFontImport greek = import_of(16, 0xD9, 0xD9, 161), west = import_of(16, 0xD9, 0xD9, 0);
    ImageList g, w;
    ASSERT_TRUE(winfont_render(greek, g));
    ASSERT_TRUE(winfont_render(west, w));
    EXPECT_NE(g.images[0xD9].packed, w.images[0xD9].packed);

    // Too many glyphs for the slots, and ranges without any glyph.
    WinFontImport many = import_of(12, 0x100, 0x1FF, -33);
    EXPECT_EQ(winfont_render(many, list).error, ImgError::BAD_CODE);
    EXPECT_GT(many.code_over, 255);
    WinFontImport none = import_of(12, 0xE000, 0xE010, -33);
    EXPECT_FALSE(winfont_render(none, list));
    WinFontImport blank =
        import_of(12, 32, 32);  // only a space: nothing inked, no division by zero
    EXPECT_TRUE(winfont_render(blank, list));
    WinFontImport end = import_of(12, 0xFFFE, 0xFFFF, -33);  // the code counter must not wrap
    EXPECT_FALSE(winfont_render(end, list));
}

TEST(WinFont, FaceNamesAreFamilies)
{
    // A pattern-like face is a family name, never a file selection; an unknown face gets a
    // substitute and says which.
    WinFontImport imp = import_of(12, 65, 66);
    imp.font_file.clear();
    imp.face = ":file=/etc/passwd";
    ImageList list;
    if (winfont_render(imp, list)) {
        EXPECT_NE(imp.used_file, "/etc/passwd");
    }
}

TEST(WinFont, LabelFontFromASpec)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    auto opened = [](LabelFont& f, int em, int weight, int32_t charset) {
        LabelFontSpec spec;
        spec.font_file = TEST_FONT;
        spec.em_pixels = em;
        spec.weight = weight;
        spec.charset = charset;
        return f.open(spec);
    };
    LabelFont small, large, bold, eastern;
    ASSERT_TRUE(opened(small, 16, 400, 0));
    ASSERT_TRUE(opened(large, 32, 400, 0));
    ASSERT_TRUE(opened(bold, 16, 700, 0));
    ASSERT_TRUE(opened(eastern, 16, 400, 238));
    // The em is the size asked for; the cell (the text's height) holds ascent and descent.
    EXPECT_GT(small.text_height(), 16);
    EXPECT_LT(small.text_height(), 22);
    EXPECT_NEAR(large.text_height(), 2 * small.text_height(), 2);
    EXPECT_GT(bold.text_width("mmmm"), small.text_width("mmmm"));  // thickened without a bold file
    // Bytes are characters of the character set's code page: 0xA5 is a yen sign in 1252 and
    // A ogonek in 1250.
    DibImage yen, a_ogonek;
    ASSERT_TRUE(dib_create(yen, 30, 30, 1, nullptr));
    ASSERT_TRUE(dib_create(a_ogonek, 30, 30, 1, nullptr));
    small.draw(yen, 2, 2, "\xA5", -1, false);
    eastern.draw(a_ogonek, 2, 2, "\xA5", -1, false);
    EXPECT_NE(yen.packed, a_ogonek.packed);
    DibImage dib;
    ASSERT_TRUE(dib_create(dib, 40, 30, 1, nullptr));
    bold.draw(dib, 2, 2, "Hi", -1, false);
    long ink = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ink += dib_get_index(dib, x, y);
    EXPECT_GT(ink, 20);
}

}  // namespace
