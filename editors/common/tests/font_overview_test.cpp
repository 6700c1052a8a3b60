#include "common/font_overview.h"
#include "imaging/fonts/font_ranges.h"

#include <gtest/gtest.h>

namespace {

std::string ranges(const WinFontImport& imp)
{
    std::string text;
    font_ranges_text(imp, text);
    return text;
}

// A font holding 'A'..'Z', 'a'..'z' and the Greek small letters.
std::vector<uint16_t> small_font()
{
    std::vector<uint16_t> codes{0x0D};
    for (uint16_t c = 'A'; c <= 'Z'; ++c)
        codes.push_back(c);
    for (uint16_t c = 'a'; c <= 'z'; ++c)
        codes.push_back(c);
    for (uint16_t c = 0x3B1; c <= 0x3C9; ++c)
        codes.push_back(c);
    return codes;
}

TEST(FontOverview, ListAndPositions)
{
    WinFontImport imp;
    imp.charset = 0;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 65, .last_code = 90};
    FontOverview ov;
    font_overview_build(ov, imp, small_font());
    EXPECT_EQ(ov.codes.size(), 256u);
    EXPECT_EQ(ov.position, 1);
    EXPECT_EQ(imp.ranges[0].first_position, 65);
    EXPECT_EQ(font_overview_position(ov, 0), 32);  // the first row shows codes 32..47
    EXPECT_EQ(font_overview_position(ov, 16 * 14), -1);

    // Unicode mode: the control codes, then the font's own (65 letters of the font from 32 on).
    imp.charset = -1;
    imp.ranges[0] = CodeRange{.first_code = 0x3B1, .last_code = 0x3C9};
    font_overview_build(ov, imp, small_font());
    ASSERT_EQ(ov.codes.size(), 32u + 26 + 26 + 25);
    EXPECT_EQ(ov.codes[32], 'A');
    EXPECT_EQ(ov.scroll_max, (int(ov.codes.size()) - 32) / 16 + 1);
    EXPECT_EQ(imp.ranges[0].first_position, 32 + 52);
    EXPECT_EQ(imp.ranges[0].last_position, 32 + 52 + 24);
    std::string text;
    EXPECT_EQ(font_ranges_text(imp, text), 25);
    EXPECT_EQ(text, "$3B1-$3C9");
    ov.hover = 0;
    EXPECT_EQ(font_overview_title(ov, imp), "Characters  Code: 65 - $0041");
    ov.hover = -1;
    EXPECT_EQ(font_overview_title(ov, imp), "Characters");
}

TEST(FontOverview, MouseChoosesRanges)
{
    WinFontImport imp;
    imp.charset = 0;
    FontOverview ov;
    font_overview_build(ov, imp, {});
    auto cell = [](int code) { return code - 32; };  // scrolled to the top
    ASSERT_TRUE(font_overview_click(ov, imp, cell(70), false));
    font_overview_drag(ov, imp, cell(80));  // right of the start: the end moves
    font_overview_drag(ov, imp, cell(65));  // left of it: the start moves
    font_ranges_merge(imp);
    EXPECT_EQ(ranges(imp), "65-80");
    font_overview_click(ov, imp, cell(100), true);
    font_ranges_merge(imp);
    EXPECT_EQ(ranges(imp), "65-80 + 100");
    font_overview_click(ov, imp, cell(40), false);
    EXPECT_EQ(ranges(imp), "40-40");
    for (int k = 0; k < 31; ++k)  // Shift-clicks beyond 30 ranges are not kept
        font_overview_click(ov, imp, cell(50 + 2 * k), true);
    EXPECT_EQ(imp.range_count, WINFONT_MAX_RANGES);
    // A drag without any range starts one.
    imp.range_count = 0;
    EXPECT_TRUE(font_overview_drag(ov, imp, cell(33)));
    EXPECT_EQ(ranges(imp), "33-33");
    EXPECT_FALSE(font_overview_click(ov, imp, 16 * 14 + 3, false));
}

TEST(FontOverview, UnicodeSlot)
{
    WinFontImport imp;
    imp.charset = -1;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 65, .last_code = 90};
    EXPECT_EQ(font_unicode_charset(imp, ""), -65);
    EXPECT_EQ(font_unicode_charset(imp, "40"), -40);
    EXPECT_EQ(font_unicode_charset(imp, "300"), -65);  // not a slot
    imp.ranges[0] = CodeRange{.first_code = 0x3B1, .last_code = 0x3C9};
    EXPECT_EQ(font_unicode_charset(imp, ""), -33);
    EXPECT_EQ(font_unicode_charset(imp, "0"), -33);  // slot 0 would read as a charset
}

}  // namespace

// A character's ink in its cell: its advance centred, its base line the ascent below the room's
// top, moved only as far as it must to stay inside the room (the 17 x 21 pixels inside the
// frame and a blank line along it), centred when larger.
TEST(FontOverview, InkStaysInsideTheCellClearOfItsFrame)
{
    const struct {
        int left, top, width, height, advance, ascent;
        FontOverviewSpot spot;
    } cases[] = {
        {2, 14, 8, 14, 12, 16, {7, 4}},   // fits where it is
        {2, 18, 8, 14, 12, 16, {7, 2}},   // an accent reaching the frame: moved down
        {2, 17, 8, 14, 12, 16, {7, 2}},   // an accent touching the frame: moved down
        {0, 2, 6, 10, 6, 16, {8, 13}},    // a descender reaching the frame: moved up
        {-12, 10, 8, 10, 4, 16, {2, 8}},  // ink left of the pen, beyond the frame
        {0, 10, 17, 21, 17, 10, {2, 2}},  // exactly the room
        {0, 10, 19, 23, 19, 10, {1, 1}},  // larger than the room: centred on it
        {14, 10, 4, 10, 2, 16, {15, 8}},  // ink right of the pen, beyond the frame
        {13, 10, 4, 10, 2, 16, {15, 8}},  // ink right of the pen, touching the frame
    };
    for (const auto& c : cases) {
        const FontOverviewSpot s =
            font_overview_spot(c.left, c.top, c.width, c.height, c.advance, c.ascent);
        EXPECT_EQ(s.x, c.spot.x) << c.left << "," << c.top;
        EXPECT_EQ(s.y, c.spot.y) << c.left << "," << c.top;
    }
}
