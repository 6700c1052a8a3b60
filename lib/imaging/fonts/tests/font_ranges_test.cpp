/*
 * Checks the merging and writing of font ranges and the reading of a font's characters. The merge
 * cases run font_ranges_merge and then font_ranges_text on its result, so one table row covers
 * both. The last test needs the DejaVu Sans file at the path it names.
 */
#include "imaging/fonts/font_codes.h"
#include "imaging/fonts/font_ranges.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Positions are set equal to the codes, so the expected character counts follow from the codes
// alone. The pairs go in as given, unsorted.
WinFontImport with_ranges(int charset, std::initializer_list<std::pair<int, int>> ranges)
{
    WinFontImport imp;
    imp.charset = charset;
    for (auto [a, b] : ranges)
        imp.ranges[size_t(imp.range_count++)] = CodeRange{.first_position = uint16_t(a),
                                                          .last_position = uint16_t(b),
                                                          .first_code = uint16_t(a),
                                                          .last_code = uint16_t(b)};
    return imp;
}

TEST(FontRanges, MergedAndWritten)
{
    struct Case {
        // 0 selects single-byte codes, a negative value such as -32 Unicode.
        int charset;
        std::initializer_list<std::pair<int, int>> ranges;
        const char* text;
        int selected;
    };
    // For 65-90, 70-75 and 80-100 the contained range must not shorten the first one; the last
    // then extends it to 100, which makes 100 - 65 + 1 = 36 characters.
    const Case cases[] = {
        {0, {{71, 80}, {65, 70}}, "65-80", 16},  // touching ranges merge, in code order
        {0, {{65, 70}, {72, 80}}, "65-70 + 72-80", 15},
        {0, {{65, 65}, {72, 80}}, "65 + 72-80", 10},
        {0, {{65, 65}}, "65-65", 1},  // one range keeps both numbers
        {0, {{65, 90}, {70, 75}, {80, 100}}, "65-100", 36},
        {0, {{300, 400}}, "32-127", 96},  // single bytes only
        {0, {{65, 90}, {300, 310}}, "65-90", 26},
        {0, {{200, 300}}, "200-255", 56},
        {-32, {{65, 90}, {300, 310}}, "65-90 + $12C-$136", 37},
        {-32, {{256, 256}, {65, 66}}, "65-66 + $100", 3},
    };
    for (const Case& c : cases) {
        WinFontImport imp = with_ranges(c.charset, c.ranges);
        font_ranges_merge(imp);
        std::string text;
        EXPECT_EQ(font_ranges_text(imp, text), c.selected) << c.text;
        EXPECT_EQ(text, c.text);
    }
}

TEST(FontRanges, SpecText)
{
    WinFontImport imp = with_ranges(-32, {{32, 127}, {160, 255}});
    imp.face = "DejaVu Sans";
    imp.bold = 1;
    imp.size = 16;
    EXPECT_EQ(font_spec_text(imp), "\"DejaVu Sans\",-32,1, 32-127 + 160-255, 16");
}

TEST(FontRanges, UnicodeCodesOfAFontFile)
{
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<uint16_t> codes = font_unicode_codes(file);
    // A missing font file gives an empty vector and ends the test here. The binary searches
    // further down rely on the order checked next.
    ASSERT_GT(codes.size(), 1000u);
    EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end()));
    for (uint16_t c : {uint16_t('A'), uint16_t(0xC4), uint16_t(0x3B1)})
        EXPECT_TRUE(std::binary_search(codes.begin(), codes.end(), c)) << c;
    EXPECT_TRUE(font_unicode_codes("/nonexistent.ttf").empty());
}

}  // namespace
