// Overview charts of picture lists: the grid's measures, colour charts with the key colour
// shown white, 1-bit charts of 1-bit lists, and the two stretch modes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "frontend/overview_chart.h"
#include "imaging/fonts/winfont.h"

namespace {

const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

constexpr ColorRef KEY = 0x00FF00;
constexpr ColorRef INK = 0x8000C0;
constexpr ColorRef WHITE = 0xFFFFFF;

// count images of w x h from slot first, painted by paint.
std::unique_ptr<ImageList> frames(int first, int count, int w, int h, int bpp,
                                  ColorRef (*paint)(int x, int y))
{
    auto list = std::make_unique<ImageList>();
    list->first = uint16_t(first);
    list->count = uint16_t(count);
    for (int s = first; s < first + count; ++s) {
        DibImage& d = list->images[size_t(s)];
        EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dib_set_pixel(d, x, y, paint(x, y));
    }
    return list;
}

}  // namespace

TEST(OverviewChart, AnimationGridOfTenColumns)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP();
    // 25 frames of 100 x 60 from slot 1: the key on the left half.
    auto list = frames(1, 25, 100, 60, 24, [](int x, int) { return x < 50 ? KEY : INK; });
    list->transparent = 1;
    list->key = bgr_of(KEY);
    DibImage chart;
    ASSERT_EQ(overview_draw(chart, *list,
                            {.cell_width = 100,
                             .cell_height = 60,
                             .columns = 10,
                             .stretch = OVERVIEW_STRETCH_COLOUR,
                             .label_font_file = TEST_FONT}),
              1);
    OverviewGeometry g = overview_geometry(1, 25, 100, 60, 10);
    EXPECT_EQ(g.scale, 100);
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.columns, 10);
    LabelFont label;
    ASSERT_TRUE(label.open("Arial", g.label_height, TEST_FONT));
    const int T = g.double_line, t = g.line;
    const int cw = std::max(g.cell_width, label.text_width("(15)") + 3 * T);
    const int header = 2 * label.text_height() + 4 * T;
    const int margin = label.text_width("$F0 (dez: 240)") + 4 * T;
    EXPECT_EQ(chart.width(), margin + 10 * cw + T);
    EXPECT_EQ(chart.height(), header + 3 * g.cell_height + T);
    EXPECT_GT(chart.bpp(), 1);
    EXPECT_EQ(chart.x_ppm(), 10 * chart.width());
    // Slot 13 stands in column 3 of the second row; its key half shows white.
    const int x = margin + 3 * cw + (cw + t - 100) / 2;
    const int y = header + g.cell_height + (g.cell_height - 60) / 2 + t / 2;
    EXPECT_EQ(dib_pixel(chart, x + 10, y + 30), WHITE);
    EXPECT_EQ(dib_pixel(chart, x + 90, y + 30), INK);
    EXPECT_EQ(dib_pixel(chart, 0, 0), 0u);  // the frame is black
}

TEST(OverviewChart, OneBitListsGiveOneBitCharts)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP();
    auto list = frames(48, 10, 8, 16, 1, [](int x, int y) { return (x + y) % 2 ? 0u : WHITE; });
    DibImage chart;
    ASSERT_EQ(overview_draw(chart, *list,
                            {.cell_width = 8,
                             .cell_height = 16,
                             .columns = 16,
                             .stretch = OVERVIEW_STRETCH_COLOUR,
                             .label_font_file = TEST_FONT}),
              1);
    EXPECT_EQ(chart.bpp(), 1);
}

TEST(OverviewChart, HalftoneAveragesWhatColourOnColourPicks)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP();
    // Columns alternately black and white, drawn at half size (cells 200 high).
    auto list = frames(0, 2, 4, 200, 24, [](int x, int) { return x % 2 ? WHITE : 0u; });
    for (int stretch : {OVERVIEW_STRETCH_COLOUR, OVERVIEW_STRETCH_HALFTONE}) {
        DibImage chart;
        ASSERT_EQ(overview_draw(chart, *list,
                                {.cell_width = 4,
                                 .cell_height = 200,
                                 .columns = 10,
                                 .stretch = stretch,
                                 .label_font_file = TEST_FONT}),
                  1);
        // Any dot that is neither black nor white is the halftone's grey.
        bool grey = false;
        for (int y = 0; y < chart.height(); ++y)
            for (int x = 0; x < chart.width(); ++x) {
                const ColorRef c = dib_pixel(chart, x, y);
                grey = grey || (c != 0 && c != WHITE);
            }
        EXPECT_EQ(grey, stretch == OVERVIEW_STRETCH_HALFTONE) << stretch;
    }
}
