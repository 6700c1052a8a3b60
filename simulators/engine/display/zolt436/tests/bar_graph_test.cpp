#include <gtest/gtest.h>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"

namespace {

void define(Display& d, uint8_t dir, int n, DispRect r, int start, int end, int type, int pattern)
{
    d.win = r;
    bar_define(d, dir, n, start, end, type, pattern);
}

TEST(BarGraph, RangeAndPositions)
{
    DispFixture f;
    // start = end: range 2, values up to start give 0, larger values the full length.
    define(f.d, 'R', 0, DispRect{0, 0, 99, 9}, 50, 50, 0, 1);
    EXPECT_EQ(2, f.d.bars[0].range);
    bar_set_value(f.d, 0, 50);
    EXPECT_EQ(0, f.d.bars[0].current);
    bar_set_value(f.d, 0, 51);
    EXPECT_EQ(100, f.d.bars[0].current);
    // start > end: swapped.
    define(f.d, 'R', 1, DispRect{0, 20, 100, 29}, 200, 100, 0, 1);
    EXPECT_EQ(100, f.d.bars[1].start);
    EXPECT_EQ(101, f.d.bars[1].range);
    bar_set_value(f.d, 1, 150);
    EXPECT_EQ(50, f.d.bars[1].current);
    EXPECT_EQ(150, bar_value(f.d, 1));
    bar_set_value(f.d, 1, 255);  // clamped to the end
    EXPECT_EQ(200, bar_value(f.d, 1));
    // A one-pixel-thick bar loses its frame.
    define(f.d, 'R', 2, DispRect{0, 40, 50, 40}, 0, 10, 1, 1);
    EXPECT_EQ(0, f.d.bars[2].type & 1);
    // The full byte range keeps its 256 values.
    define(f.d, 'U', 3, DispRect{200, 0, 210, 127}, 0, 255, 0, 1);
    EXPECT_EQ(256, f.d.bars[3].range);
    bar_set_value(f.d, 3, 255);
    EXPECT_EQ(128, f.d.bars[3].current);
    // Bar 33 is bar 1.
    EXPECT_EQ(0, bar_index(f.d, 33));
    EXPECT_EQ(31, bar_index(f.d, 32));
}

TEST(BarGraph, SameValueTwiceDrawsNothingAndShrinkingRestores)
{
    DispFixture f;
    define(f.d, 'O', 0, DispRect{10, 10, 30, 110}, 0, 100, 1, 1);
    auto empty = f.d.mem;
    bar_set_value(f.d, 0, 60);
    f.rec.clear();
    auto drawn = f.d.mem;
    bar_set_value(f.d, 0, 60);
    EXPECT_TRUE(f.rec.refreshed.empty());
    EXPECT_EQ(drawn, f.d.mem);
    // 60 of 100 on a framed bar of 99 pixels of travel: 59 rows filled from the bottom.
    EXPECT_EQ(19 * 59, disp_count_set(f.d, f.d.mem.data(), DispRect{11, 11, 29, 109}));
    bar_set_value(f.d, 0, 0);
    EXPECT_EQ(empty, f.d.mem);
}

TEST(BarGraph, TouchValuesAtTheEdgesAndZeroLength)
{
    DispFixture f;
    define(f.d, 'R', 0, DispRect{20, 0, 120, 9}, 10, 20, 0, 1);
    bar_value_at(f.d, 0, 20, 5);
    EXPECT_EQ(10, bar_value(f.d, 0));
    bar_value_at(f.d, 0, 120, 5);
    EXPECT_EQ(20, bar_value(f.d, 0));
    // A framed bar two pixels long has no travel: a touch gives its start, no division by 0.
    define(f.d, 'L', 1, DispRect{0, 50, 1, 60}, 5, 9, 1, 1);
    EXPECT_EQ(0, f.d.bars[1].length);
    bar_value_at(f.d, 1, 1, 55);
    EXPECT_EQ(5, bar_value(f.d, 1));
    // A needle whose width does not fit gets length / range.
    define(f.d, 'U', 2, DispRect{50, 0, 60, 99}, 0, 9, 2, 200);
    EXPECT_EQ(10, f.d.bars[2].pattern);
    EXPECT_EQ(90, f.d.bars[2].length);
    bar_value_at(f.d, 2, 55, 99);
    EXPECT_EQ(9, bar_value(f.d, 2));
}

TEST(BarGraph, DeleteClearsAndForgets)
{
    DispFixture f;
    define(f.d, 'R', 4, DispRect{0, 0, 50, 10}, 0, 10, 1, 4);
    bar_set_value(f.d, 4, 7);
    bar_delete(f.d, 4, true);
    EXPECT_EQ(0, disp_count_set(f.d, f.d.mem.data(), ZOLT_FULL));
    EXPECT_EQ(0, bar_value(f.d, 4));
    f.rec.clear();
    bar_set_value(f.d, 4, 3);  // undefined: nothing
    EXPECT_TRUE(f.rec.refreshed.empty());
}

TEST(BarGraph, BarsScreen)
{
    DispFixture f;
    define(f.d, 'R', 0, DispRect{4, 4, 120, 20}, 0, 100, 1, 4);
    bar_set_value(f.d, 0, 70);
    define(f.d, 'L', 1, DispRect{124, 4, 236, 20}, 0, 100, 0, 1);
    bar_set_value(f.d, 1, 30);
    define(f.d, 'O', 2, DispRect{4, 30, 24, 124}, 0, 50, 1, 7);
    bar_set_value(f.d, 2, 25);
    define(f.d, 'U', 3, DispRect{30, 30, 50, 124}, 0, 50, 1, 1);
    bar_set_value(f.d, 3, 40);
    define(f.d, 'R', 4, DispRect{60, 30, 236, 44}, 0, 100, 3, 6);  // framed needle
    bar_set_value(f.d, 4, 50);
    define(f.d, 'R', 5, DispRect{60, 50, 236, 64}, 0, 100, 1, 0);  // pattern 0: invisible bar
    bar_set_value(f.d, 5, 50);
    EXPECT_TRUE(disp_matches_golden(f.d, "bars"));
}

}  // namespace
