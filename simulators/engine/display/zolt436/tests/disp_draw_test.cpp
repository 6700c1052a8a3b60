/*
 * Checks the drawing functions on a 240 x 128 display held in memory, in two ways. The
 * parameterised cases draw a whole screen and compare it with the stored screen of the same name,
 * while the other tests work out the expected pixels, counts or refresh rectangles themselves.
 * Window, pen and line mode live in the Display, so a test sets them before the drawing call and
 * they stay in force for later calls on the same fixture. The fixture's recorder collects the
 * refreshed rectangles and is cleared after the setup where only later refreshes matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/disp_draw.h"

namespace {

// Looks for exactly this rectangle: a larger refresh that covers r, or several that add up to it,
// does not count.
bool has_refresh(const DispRecorder& rec, const DispRect& r)
{
    for (const DispRect& x : rec.refreshed)
        if (x == r)
            return true;
    return false;
}

struct GoldenCase {
    // Names both the stored screen and the test, so it must be unique and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    std::function<void(Display&)> draw;
};

class DrawGolden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(DrawGolden, MatchesStoredScreen)
{
    DispFixture f;
    GetParam().draw(f.d);
    EXPECT_TRUE(disp_matches_golden(f.d, GetParam().name));
}

const GoldenCase DRAW_CASES[] = {
    {"draw_patterns",
     [](Display& d) {
         for (int n = 0; n < 16; ++n) {
             // Two rows of eight cells, 30 x 64 pixels each with a gap between them: pattern 15
             // lands in x 210 to 237, y 64 to 124.
             d.win = DispRect{(n % 8) * 30, (n / 8) * 64, (n % 8) * 30 + 27, (n / 8) * 64 + 60};
             disp_box(d, n);
         }
     }},
    {"draw_link_modes",
     [](Display& d) {
         // Stripes underneath, then each mode with pattern 4 over a column of them.
         for (int y = 0; y < ZOLT_HEIGHT; y += 8) {
             // Four rows set, four clear, so that each mode meets both kinds of pixel underneath.
             d.win = DispRect{0, y, ZOLT_LAST_X, y + 3};
             disp_fill_window(d);
         }
         // Modes 0, 6 and 7 lie outside 1 to 5 and change no pixels, so their columns keep the
         // bare stripes.
         for (int m = 0; m <= 7; ++m)
             disp_area(d, DispRect{m * 30, 0, m * 30 + 25, ZOLT_LAST_Y}, m, 4);
     }},
    {"draw_lines",
     [](Display& d) {
         for (int i = 0; i < 8; ++i)
             disp_line(d, 60, 64, i * 17, 0);
         for (int i = 0; i < 8; ++i)
             disp_line(d, 60, 64, i * 17, 127);
         d.pen_w = 3;
         d.pen_h = 2;
         disp_line(d, 130, 10, 230, 110);
         disp_line(d, 130, 110, 230, 60);
         disp_line(d, 140, 20, 140, 120);
         disp_line(d, 150, 120, 235, 120);
         // The pen stays 3 x 2. Row 64 crosses the two slanted lines and the vertical one, so the
         // inversion acts on set pixels as well as clear ones.
         d.line_mode = DISP_MODE_INVERT;
         disp_line(d, 125, 64, 239, 64);
     }},
    {"draw_pen_rectangles",
     [](Display& d) {
         const int pens[][2] = {{1, 1}, {2, 2}, {3, 1}, {1, 4}, {5, 5}, {16, 3}};
         for (int i = 0; i < 6; ++i) {
             d.pen_w = uint8_t(pens[i][0]);
             d.pen_h = uint8_t(pens[i][1]);
             d.win = DispRect{10 + (i % 3) * 78, 10 + (i / 3) * 60, 70 + (i % 3) * 78,
                              50 + (i / 3) * 60};
             disp_rectangle_pen(d);
         }
         // The pen is centred on the window's edge, so on a window the size of the display its
         // outer part falls outside and has to be clipped.
         d.pen_w = d.pen_h = 5;
         d.win = DispRect{0, 0, ZOLT_LAST_X, ZOLT_LAST_Y};
         disp_rectangle_pen(d);
     }},
    {"draw_frames",
     [](Display& d) {
         for (int n = 1; n <= 18; ++n) {
             int c = (n - 1) % 6, r = (n - 1) / 6;
             d.win = DispRect{c * 40, r * 42, c * 40 + 37, r * 42 + 39};
             disp_frame_box(d, n, DISP_MODE_SET);
         }
     }},
    {"draw_frame_modes",
     [](Display& d) {
         // A filled block under the first two frames shows what setting and inverting do on set
         // pixels; the later frames lie on a clear background.
         d.win = DispRect{0, 0, 119, 63};
         disp_fill_window(d);
         d.win = DispRect{4, 4, 60, 60};
         disp_frame_box(d, 2, DISP_MODE_SET);
         d.win = DispRect{64, 4, 116, 60};
         disp_frame_box(d, 2, DISP_MODE_INVERT);
         d.win = DispRect{124, 4, 180, 60};
         disp_frame_box(d, 4, DISP_MODE_REPLACE);
         d.win = DispRect{184, 4, 195, 60};  // too narrow: a pen rectangle instead
         disp_frame_box(d, 3, DISP_MODE_SET);
         d.win = DispRect{4, 70, 236, 124};
         disp_frame_box(d, 17, DISP_MODE_REPLACE);
     }},
    {"draw_clipboard_blink",
     [](Display& d) {
         d.win = DispRect{0, 0, 40, 30};
         disp_box(d, 7);
         disp_clip_save(d, 1);
         // The saved piece is 41 pixels wide, so from x = 220 only 20 columns fit up to 239; its
         // 31 rows end at 120 and fit.
         d.win = DispRect{220, 90, 220, 90};  // restored near the right edge: cut there
         disp_clip_restore(d, 1);
         d.win = DispRect{60, 40, 120, 80};
         disp_box(d, 3);
         disp_blink_copy(d, 1);  // blinks inverted
         d.win = DispRect{130, 40, 200, 80};
         disp_fill_window(d);
         disp_blink_pattern(d, 4);
     }},
};

INSTANTIATE_TEST_SUITE_P(Screens, DrawGolden, ::testing::ValuesIn(DRAW_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DispDraw, ModesOutsideOneToFiveLeavePixelsButRefresh)
{
    for (int mode : {0, 6, 7, 8, 255}) {
        DispFixture f;
        f.d.win = DispRect{0, 0, 100, 50};
        disp_box(f.d, 4);
        auto before = f.d.mem;
        f.rec.clear();
        f.d.win = DispRect{10, 10, 60, 40};
        // The mode goes to the area call only; the refresh below is a separate call without a
        // mode.
        disp_area(f.d, f.d.win, mode, 1);
        disp_refresh(f.d, f.d.win);
        EXPECT_EQ(before, f.d.mem) << "mode " << mode;
        EXPECT_TRUE(has_refresh(f.rec, f.d.win));
        // A line in such a mode draws nothing either.
        f.d.line_mode = uint8_t(mode);
        disp_line(f.d, 0, 0, 100, 50);
        EXPECT_EQ(before, f.d.mem) << "line mode " << mode;
    }
}

TEST(DispDraw, PatternIsAlignedToTheDisplay)
{
    DispFixture f;
    f.d.win = DispRect{3, 5, 50, 40};
    disp_pattern_window(f.d, 7);
    // Overlaps the first window in x 30 to 50, y 20 to 40, from another corner. A pattern counted
    // from the window's corner would be shifted there.
    f.d.win = DispRect{30, 20, 90, 70};
    disp_pattern_window(f.d, 7);
    for (int y = 5; y <= 70; ++y)
        for (int x = 3; x <= 90; ++x) {
            // The loops already start at the first window's corner and end at the second's, so
            // only the other two edges of each need a test. Pixels in neither window must be
            // clear.
            bool inside = (x <= 50 && y <= 40) || (x >= 30 && y >= 20);
            int expected = inside ? disp_pattern_bit(f.d, 7, x, y) : 0;
            ASSERT_EQ(expected, disp_pixel_test(f.d, f.d.mem.data(), x, y)) << x << "," << y;
        }
    // Both planes equal: nothing blinks.
    EXPECT_TRUE(std::equal(f.d.mem.begin(), f.d.mem.begin() + ZOLT_PLANE_BYTES,
                           f.d.mem.begin() + ZOLT_PLANE_BYTES));
}

TEST(DispDraw, FortyFiveDegreeLineIsYMajor)
{
    DispFixture f;
    // A pen 5 wide and 1 high: y-major lines keep the width (and drop the height).
    f.d.pen_w = 5;
    // Both distances are 20, the tie between the two kinds of line. On row 20 the centre is x =
    // 20, and the pen covers 18 to 22.
    disp_line(f.d, 10, 10, 30, 30);
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 22, 20));
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 18, 20));
    EXPECT_EQ(0, disp_pixel_test(f.d, f.d.mem.data(), 17, 20));
}

TEST(DispDraw, LineIsDrawnFromItsLeftEnd)
{
    DispFixture a, b;
    // Falls 4 rows over 8 columns, so every second column lies halfway between two rows. Rounding
    // there could differ by direction if the ends were not put in order first.
    disp_line(a.d, 10, 5, 2, 9);
    disp_line(b.d, 2, 9, 10, 5);
    EXPECT_EQ(a.d.mem, b.d.mem);
    EXPECT_EQ(1, disp_pixel_test(a.d, a.d.mem.data(), 2, 9));
    EXPECT_EQ(1, disp_pixel_test(a.d, a.d.mem.data(), 10, 5));
    // One pixel for each column from 2 to 10.
    EXPECT_EQ(9, disp_count_set(a.d, a.d.mem.data(), ZOLT_FULL));
    EXPECT_TRUE(has_refresh(a.rec, DispRect{2, 5, 10, 9}));
}

TEST(DispDraw, PenPointIsClippedAtTheEdges)
{
    DispFixture f;
    f.d.pen_w = f.d.pen_h = 3;
    disp_point(f.d, 0, 0);
    // Centred on the corner, the 3 x 3 pen spans -1 to 1 both ways, which leaves 2 x 2 pixels.
    EXPECT_EQ(4, disp_count_set(f.d, f.d.mem.data(), ZOLT_FULL));
    EXPECT_EQ(4, disp_count_set(f.d, f.d.mem.data(), DispRect{0, 0, 1, 1}));
    disp_point(f.d, ZOLT_LAST_X, 60);
    EXPECT_EQ(6,
              disp_count_set(f.d, f.d.mem.data(), DispRect{ZOLT_LAST_X - 1, 59, ZOLT_LAST_X, 61}));
    EXPECT_TRUE(has_refresh(f.rec, DispRect{ZOLT_LAST_X - 1, 59, ZOLT_LAST_X, 61}));
}

TEST(DispDraw, TallPenOnALowRectangleDrawsOnlyTopAndBottomBands)
{
    DispFixture f;
    f.d.pen_h = 4;
    f.d.win = DispRect{10, 10, 40, 14};
    disp_rectangle_pen(f.d);
    // Each band is 31 wide and 4 high, reaching one row above its edge and two below: rows 9 to 12
    // and 13 to 16. They meet, so no rows are left for the sides, and two refreshes suffice.
    EXPECT_EQ(31 * 8, disp_count_set(f.d, f.d.mem.data(), ZOLT_FULL));
    EXPECT_EQ(31 * 8, disp_count_set(f.d, f.d.mem.data(), DispRect{10, 9, 40, 16}));
    EXPECT_EQ(2u, f.rec.refreshed.size());
}

TEST(DispDraw, BoxZeroIsAFrameWithAClearInside)
{
    DispFixture f;
    disp_fill_display(f.d);
    f.d.win = DispRect{20, 20, 60, 50};
    disp_box(f.d, 0);
    EXPECT_EQ(0, disp_count_set(f.d, f.d.mem.data(), DispRect{21, 21, 59, 49}));
    EXPECT_EQ(41 * 2 + 29 * 2, disp_count_set(f.d, f.d.mem.data(), DispRect{20, 20, 60, 50}));
}

TEST(DispDraw, FrameBoxInvertDrawsOnlyTheEvenRecordAndUndoesItself)
{
    DispFixture f;
    f.d.win = DispRect{20, 20, 80, 70};
    disp_frame_box(f.d, 2, DISP_MODE_SET);
    auto drawn = f.d.mem;
    // (2 + 1) AND 0xFE = 2, so this inverts record 2.
    disp_frame_box(f.d, 2, DISP_MODE_INVERT);
    // Without this check, an inversion that did nothing would also pass the comparison after the
    // second one.
    EXPECT_NE(drawn, f.d.mem);
    disp_frame_box(f.d, 1, DISP_MODE_INVERT);  // (1 + 1) AND 0xFE = record 2 again
    EXPECT_EQ(drawn, f.d.mem);
    disp_frame_box(f.d, 0, DISP_MODE_SET);  // frame 0 draws nothing
    EXPECT_EQ(drawn, f.d.mem);
}

TEST(DispDraw, ClipRestoreOfAnEmptyBufferDoesNothing)
{
    // A full display: restoring the empty buffer's nothing must not clear any of it.
    for (int k : {0, 1}) {
        DispFixture f;
        disp_fill_display(f.d);
        f.rec.clear();
        const auto before = f.d.mem;
        f.d.win = DispRect{5, 6, 20, 20};
        disp_clip_restore(f.d, k);
        EXPECT_EQ(before, f.d.mem) << k;
        EXPECT_EQ((DispRect{5, 6, 20, 20}), f.d.win) << k;
        EXPECT_TRUE(f.rec.refreshed.empty()) << k;
    }
}

TEST(DispDraw, CopyAreaKeepsTheContentAndCutsAtTheEdge)
{
    // Window, target corner, the window afterwards (the copy cut at the 240 x 128 display).
    struct Case {
        DispRect win;
        int tx, ty;
        DispRect after;
    };
    // The two overlapping moves go in opposite directions, because a copy in one fixed order would
    // read pixels it had already overwritten in one of them.
    const Case cases[] = {
        {{10, 10, 40, 30}, 15, 14, {15, 14, 45, 34}},        // overlapping, down and right
        {{20, 20, 60, 50}, 12, 17, {12, 17, 52, 47}},        // overlapping, up and left
        {{0, 0, 40, 30}, 60, 90, {60, 90, 100, 120}},        // apart
        {{10, 10, 60, 40}, 220, 110, {220, 110, 239, 127}},  // beyond the right and bottom edge
    };
    for (const Case& c : cases) {
        DispFixture f;
        // A scatter no shift maps onto itself.
        uint32_t seed = 5;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 240; ++x) {
                // Bit 16 is used because the lowest bit of this generator merely alternates, which
                // over 240 columns would make all rows alike. The fixed seed gives the same
                // scatter on every run.
                seed = seed * 1103515245u + 12345u;
                disp_pixel_set(f.d, f.d.mem.data(), x, y, int(seed >> 16 & 1));
            }
        f.d.win = c.win;
        const auto before = f.d.mem;
        f.rec.clear();
        disp_copy_area(f.d, c.tx, c.ty);
        EXPECT_EQ(c.after, f.d.win);
        EXPECT_TRUE(has_refresh(f.rec, c.after));
        const int dx = c.tx - c.win.x1, dy = c.ty - c.win.y1;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 240; ++x) {
                const bool inside =
                    x >= c.after.x1 && x <= c.after.x2 && y >= c.after.y1 && y <= c.after.y2;
                // Inside the target the pixel comes from the old screen, shifted back: in the
                // first case (15, 14) must equal the old (10, 10). Everywhere else, including the
                // uncovered part of the source, the old pixel must remain.
                const int sx = inside ? x - dx : x, sy = inside ? y - dy : y;
                ASSERT_EQ(disp_pixel_test(f.d, before.data(), sx, sy),
                          disp_pixel_test(f.d, f.d.mem.data(), x, y))
                    << x << "," << y << " copying to " << c.tx << "," << c.ty;
            }
    }
}

}  // namespace
