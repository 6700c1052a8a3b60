// The drawing tools' pixel rules and the whole-picture operations, on small pictures.
#include "bme_fixture.h"
#include "pixelforge/core/bme_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using Rows = std::vector<std::string>;

// A stroke from (x0, y0) to (x1, y1) in one step with the tool, in black unless inverse.
void stroke(PixelForgeState& st, int tool, int x0, int y0, int x1, int y1)
{
    st.tool = st.drag_tool = st.last_drawn_tool = tool;
    st.start_x = st.prev_x = st.cur_x = x0;
    st.start_y = st.prev_y = st.cur_y = y0;
    bme_draw_tool(st, DRAW_PRESS);
    if (x1 != x0 || y1 != y0) {
        st.cur_x = x1;
        st.cur_y = y1;
        bme_draw_tool(st, DRAW_STEP);
    }
    bme_undo_push(st, UNDO_STORE);
    st.drag_tool = 0;
}

void black_ink(PixelForgeState& st)
{
    st.colour_mode = COLOUR_BLACK;
    st.draw_colour = RASTER_BLACK;
}

std::set<std::pair<int, int>> black_pixels(const Raster& r)
{
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
            if (r.at(x, y) == 0)
                s.insert({x, y});
    return s;
}

// True when the pixels form one group joined side by side or corner to corner.
bool connected(const std::set<std::pair<int, int>>& px)
{
    if (px.empty())
        return false;
    std::set<std::pair<int, int>> seen{*px.begin()};
    std::vector<std::pair<int, int>> todo{*px.begin()};
    while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (px.count({x + dx, y + dy}) && seen.insert({x + dx, y + dy}).second)
                    todo.push_back({x + dx, y + dy});
    }
    return seen.size() == px.size();
}

}  // namespace

TEST(BmeTools, DotsDraggedFastLeaveNoGap)
{
    PixelForgeState st;
    show_single(st, blank_dib(12, 5, 1));
    black_ink(st);
    stroke(st, TOOL_DOTS, 0, 0, 10, 3);
    const auto px = black_pixels(st.work_bitmap);
    EXPECT_TRUE(px.count({0, 0}) && px.count({10, 3}));
    EXPECT_TRUE(connected(px));
    EXPECT_EQ(px.size(), 11u);  // one pixel per column of the steeper-than-flat line
}

TEST(BmeTools, LinesRectanglesAndEllipsesCoverTheirInclusiveBox)
{
    PixelForgeState st;
    show_single(st, blank_dib(10, 10, 1));
    black_ink(st);
    stroke(st, TOOL_LINES, 2, 2, 5, 2);
    EXPECT_EQ(raster_rows(st.work_bitmap)[2], "..####....");

    // Rectangle dragged up-right from (5, 5) to (2, 8): x 2..5, y 5..8, inside kept.
    show_single(st,
                mono_dib({"..........", "..........", "..........", "..........", "..........",
                          "..........", "...##.....", "..........", "..........", ".........."}));
    black_ink(st);
    st.work_bitmap.at(3, 6) = RASTER_WHITE;  // one inner pixel white again, one stays black
    st.undo[0].bitmap = st.work_bitmap;
    stroke(st, TOOL_RECTS, 5, 5, 2, 8);
    Rows want = {"..........", "..........", "..........", "..........", "..........",
                 "..####....", "..#.##....", "..#..#....", "..####....", ".........."};
    EXPECT_EQ(raster_rows(st.work_bitmap), want);
    st.rect_solid = 1;
    stroke(st, TOOL_RECTS, 2, 5, 5, 8);
    EXPECT_EQ(raster_rows(st.work_bitmap)[6], "..####....");

    // Ellipses: inside the box, touching all four sides, symmetric; solid fills the middle.
    for (int solid : {0, 1}) {
        PixelForgeState e;
        show_single(e, blank_dib(20, 12, 1));
        black_ink(e);
        e.ellipse_solid = solid;
        stroke(e, TOOL_ELLIPSES, 16, 10, 3, 1);  // box x 3..16, y 1..10
        const auto px = black_pixels(e.work_bitmap);
        int minx = 99, maxx = -1, miny = 99, maxy = -1;
        for (auto [x, y] : px) {
            minx = std::min(minx, x), maxx = std::max(maxx, x);
            miny = std::min(miny, y), maxy = std::max(maxy, y);
            EXPECT_TRUE(px.count({19 - x, y}) && px.count({x, 11 - y})) << x << "," << y;
        }
        EXPECT_EQ(minx, 3);
        EXPECT_EQ(maxx, 16);
        EXPECT_EQ(miny, 1);
        EXPECT_EQ(maxy, 10);
        EXPECT_TRUE(connected(px));
        EXPECT_EQ(px.count({9, 5}), size_t(solid));
    }
}

TEST(BmeTools, ArcsBulgeTowardTheirCornerAndFlip)
{
    struct Case {
        int sx, sy, cx, cy, flip;
        int corner_x, corner_y;  // the box corner the arc bulges towards
    };
    const Case cases[] = {
        {0, 0, 9, 4, 0, 9, 0}, {0, 0, 9, 4, 1, 0, 4},  // right and down
        {9, 4, 0, 0, 0, 0, 4}, {9, 4, 0, 0, 1, 9, 0},  // left and up
        {0, 4, 9, 0, 0, 9, 4}, {0, 4, 9, 0, 1, 0, 0},  // right and up
        {9, 0, 0, 4, 0, 0, 0}, {9, 0, 0, 4, 1, 9, 4},  // left and down
    };
    for (const Case& c : cases) {
        PixelForgeState st;
        show_single(st, blank_dib(10, 5, 1));
        black_ink(st);
        st.arc_flip = c.flip;
        stroke(st, TOOL_ARCS, c.sx, c.sy, c.cx, c.cy);
        const auto px = black_pixels(st.work_bitmap);
        SCOPED_TRACE(testing::Message()
                     << c.sx << "," << c.sy << " -> " << c.cx << "," << c.cy << " flip " << c.flip);
        EXPECT_TRUE(px.count({c.sx, c.sy}) && px.count({c.cx, c.cy}));
        EXPECT_TRUE(connected(px));
        // Every pixel lies on the corner's side of the chord from S to C (or on it), and the
        // curve stands well away from the chord.
        const int ax = c.cx - c.sx, ay = c.cy - c.sy;
        const int corner_side = ax * (c.corner_y - c.sy) - ay * (c.corner_x - c.sx);
        double farthest = 0;
        for (auto [x, y] : px) {
            const int side = ax * (y - c.sy) - ay * (x - c.sx);
            EXPECT_GE(side * corner_side, 0) << x << "," << y;
            farthest = std::max(farthest, std::abs(side) / std::hypot(ax, ay));
        }
        EXPECT_GE(farthest, 1.5);
    }
    // A straight drag is a line.
    PixelForgeState st;
    show_single(st, blank_dib(10, 5, 1));
    black_ink(st);
    stroke(st, TOOL_ARCS, 1, 3, 6, 3);
    EXPECT_EQ(raster_rows(st.work_bitmap)[3], ".######...");
}

TEST(BmeTools, InverseColourTakesTheOppositeOfTheStartPixel)
{
    PixelForgeState st;
    show_single(st, mono_dib({"#.....", "......"}));
    st.colour_mode = COLOUR_INVERSE;
    stroke(st, TOOL_LINES, 0, 0, 3, 0);  // starts on black: drawn white
    EXPECT_EQ(raster_rows(st.work_bitmap)[0], "......");
    stroke(st, TOOL_LINES, 0, 1, 3, 1);  // starts on white: drawn black
    EXPECT_EQ(raster_rows(st.work_bitmap)[1], "####..");
}

TEST(BmeTools, RubberBandShowsOnlyTheLastStepButDotsAccumulate)
{
    PixelForgeState st;
    show_single(st, blank_dib(8, 3, 1));
    black_ink(st);
    st.tool = st.drag_tool = st.last_drawn_tool = TOOL_LINES;
    st.start_x = st.prev_x = st.cur_x = 0;
    st.start_y = st.prev_y = st.cur_y = 0;
    bme_draw_tool(st, DRAW_PRESS);
    st.cur_x = 7;
    bme_draw_tool(st, DRAW_STEP);
    st.cur_x = 0;
    st.cur_y = 2;
    bme_draw_tool(st, DRAW_STEP);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{"#.......", "#.......", "#......."}));
    // Switching to dots in the stroke starts from the stored state, then accumulates.
    st.drag_tool = TOOL_DOTS;
    st.prev_x = 0;
    st.prev_y = 2;
    st.cur_x = 3;
    st.cur_y = 2;
    bme_draw_tool(st, DRAW_STEP);
    st.prev_x = 3;
    st.cur_x = 5;
    st.cur_y = 0;
    bme_draw_tool(st, DRAW_STEP);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{".....#..", "....#...", "####...."}));
}

TEST(BmeTools, FloodFillStaysInsideSideBySideNeighbours)
{
    PixelForgeState st;
    // The white area left of the diagonal touches the right one only at corners.
    show_single(st, mono_dib({"..#...", ".#....", "#....."}));
    black_ink(st);
    stroke(st, TOOL_FILL, 0, 0, 0, 0);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{"###...", "##....", "#....."}));
    // Inverse mode fills with the opposite of the clicked pixel.
    st.colour_mode = COLOUR_INVERSE;
    stroke(st, TOOL_FILL, 5, 2, 5, 2);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{"######", "######", "######"}));
}

TEST(BmeOps, FillsClosedRingsOnly)
{
    const Rows ring = {".......", ".#####.", ".#...#.", ".#...#.", ".#####.", "......."};
    const Rows gap = {".......", ".##.##.", ".#...#.", ".#...#.", ".#####.", "......."};
    PixelForgeState st;
    show_single(st, mono_dib(ring));
    bme_bitmap_op(st, OP_FILL);
    EXPECT_EQ(raster_rows(st.work_bitmap),
              (Rows{".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."}));
    show_single(st, mono_dib(gap));
    bme_bitmap_op(st, OP_FILL);
    EXPECT_EQ(raster_rows(st.work_bitmap), gap);
}

TEST(BmeOps, PixelRulesOfTheOperations)
{
    struct Case {
        const char* name;
        int op;
        Rows in, out;
    };
    const Case cases[] = {
        {"unfill 3x3",
         OP_UNFILL,
         {".....", ".###.", ".###.", ".###.", "....."},
         {".....", ".###.", ".#.#.", ".###.", "....."}},
        {"bold",
         OP_BOLD,
         {".....", ".....", "..#..", ".....", "#...."},
         {".....", "..#..", ".###.", "#.#..", "##..."}},
        {"outline",
         OP_OUTLINE,
         {".....", ".....", "..#..", ".....", "....."},
         {".....", "..#..", ".#.#.", "..#..", "....."}},
        {"invert", OP_INVERT, {"#..", "..."}, {".##", "###"}},
        {"clear", OP_CLEAR, {"#.#", "##."}, {"...", "..."}},
        {"mirror h", OP_MIRROR_H, {"#..", ".#."}, {"..#", ".#."}},
        {"mirror v", OP_MIRROR_V, {"#..", ".#."}, {".#.", "#.."}},
        {"scroll left", OP_SCROLL_LEFT, {"#..#", "..#."}, {"..##", ".#.."}},
        {"scroll right", OP_SCROLL_RIGHT, {"...#", "#..."}, {"#...", ".#.."}},
        {"scroll up", OP_SCROLL_UP, {"#.", "..", ".#"}, {"..", ".#", "#."}},
        {"scroll down", OP_SCROLL_DOWN, {"#.", "..", ".#"}, {".#", "#.", ".."}},
        // 3 x 2 turned clockwise: 2 x 3, the old top-left at the top right.
        {"rotate", OP_ROTATE, {"#.#", "..."}, {".#", "..", ".#"}},
    };
    for (const Case& c : cases) {
        PixelForgeState st;
        CountingView v;
        st.view = &v;
        show_single(st, mono_dib(c.in));
        bme_bitmap_op(st, c.op);
        EXPECT_EQ(raster_rows(st.work_bitmap), c.out) << c.name;
        EXPECT_EQ(st.undo_index, 1) << c.name;
        EXPECT_EQ(st.changes, 1) << c.name;
        EXPECT_EQ(st.width, st.work_bitmap.width) << c.name;
    }
}

TEST(BmeOps, PasteGoesToTheMouseMovedBackToFit)
{
    DibImage clip = blank_dib(40, 40, 24);
    dib_set_pixel(clip, 0, 0, 0);
    dib_set_pixel(clip, 39, 39, 0);
    struct Case {
        int cur_x, cur_y, at_x, at_y;
    };
    for (Case c : {Case{30, 30, 10, 10}, Case{5, 2, 5, 2}, Case{-3, 60, 0, 0}}) {
        PixelForgeState st;
        show_single(st, blank_dib(50, 50, 1));
        st.cur_x = c.cur_x;
        st.cur_y = c.cur_y;
        bme_bitmap_op(st, OP_PASTE, &clip);
        const auto px = black_pixels(st.work_bitmap);
        EXPECT_EQ(px, (std::set<std::pair<int, int>>{{c.at_x, c.at_y}, {c.at_x + 39, c.at_y + 39}}))
            << c.cur_x << "," << c.cur_y;
    }
    // A picture larger than ours gives only its top-left part.
    PixelForgeState st;
    show_single(st, blank_dib(10, 10, 1));
    st.cur_x = st.cur_y = 5;
    bme_bitmap_op(st, OP_PASTE, &clip);
    EXPECT_EQ(black_pixels(st.work_bitmap), (std::set<std::pair<int, int>>{{0, 0}}));
}

TEST(BmeOps, SizeChangeKeepsTheTopLeftPartOnWhite)
{
    PixelForgeState st;
    show_single(st, mono_dib({"##", "##"}));
    bme_set_size(st, 3, 1, true);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{"##."}));
    EXPECT_TRUE(st.work_bitmap.mono);
    EXPECT_EQ(st.undo_index, 1);
    bme_set_size(st, 3, 3, false);
    EXPECT_EQ(raster_rows(st.work_bitmap), (Rows{"##.", "...", "..."}));
    EXPECT_EQ(st.undo_index, 1);
}

TEST(BmeTools, TextStandsOnItsBaseLineCentredOnThePoint)
{
    PixelForgeState st;
    show_single(st, blank_dib(60, 40, 1));
    black_ink(st);
    st.text_font.face = "DejaVu Sans";
    st.text_font.size = 20;
    st.text_font.text = "IHI";
    stroke(st, TOOL_TEXT, 30, 25, 30, 25);
    const auto px = black_pixels(st.work_bitmap);
    ASSERT_FALSE(px.empty());
    int minx = 99, maxx = -1, miny = 99, maxy = -1;
    for (auto [x, y] : px) {
        minx = std::min(minx, x), maxx = std::max(maxx, x);
        miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
    EXPECT_EQ(maxy, 24);  // capitals end on the row above the base line
    EXPECT_LT(25 - miny, 20);
    EXPECT_GT(25 - miny, 8);
    EXPECT_LE(std::abs((minx + maxx) - 60), 3);
    // An empty text draws nothing; the stroke still stores a state.
    st.text_font.text.clear();
    const int before = st.undo_index;
    stroke(st, TOOL_TEXT, 5, 5, 5, 5);
    EXPECT_EQ(black_pixels(st.work_bitmap), px);
    EXPECT_EQ(st.undo_index, before + 1);
}
