// The canvas: painting (zoom, grid, actual-size copy), strokes, colour picks and the timer.
#include "bme_fixture.h"
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_multi.h"

#include <gtest/gtest.h>

namespace {

struct Painted {
    int32_t w, h;
    std::vector<uint32_t> px;
    uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Painted paint(const PixelForgeState& st)
{
    Painted p{st.canvas_width + 1, st.canvas_height + 1, {}};
    p.px.resize(size_t(p.w) * size_t(p.h));
    bme_canvas_paint(st, p.px.data(), p.w, p.w, p.h);
    return p;
}

constexpr uint32_t GREY = 0xFF808080, WHITE = 0xFFFFFFFF, BLACK = 0xFF000000;

}  // namespace

TEST(BmeCanvas, GlyphCellShowsThickLinesEveryEightPixels)
{
    PixelForgeState st;
    show_single(st, blank_dib(24, 24, 1), 245, 245);
    ASSERT_EQ(st.zoom, 10);
    const Painted p = paint(st);
    // Thin line at 10 (one pixel), thick at 80, 160, 240 (3 pixels from one before).
    auto row = [&](int y) {
        std::string s;
        for (int x = 76; x <= 84; ++x)
            s += p.at(x, y) == GREY ? 'g' : p.at(x, y) == WHITE ? 'w' : '?';
        return s;
    };
    EXPECT_EQ(row(5), "wwwgggwww");
    EXPECT_EQ(p.at(10, 5), GREY);
    EXPECT_EQ(p.at(9, 5), WHITE);
    EXPECT_EQ(p.at(11, 5), WHITE);
    EXPECT_EQ(p.at(5, 79), GREY);
    EXPECT_EQ(p.at(5, 81), GREY);
    EXPECT_EQ(p.at(5, 82), WHITE);
    EXPECT_EQ(p.at(239, 5), GREY);
}

TEST(BmeCanvas, PaintingIntoASmallerImageStaysInsideIt)
{
    // The enlarged picture and its last grid lines reach beyond the image painted into: the
    // parts that do not fit are left out, nothing is written past the rows.
    for (auto [w, h] : {std::pair{24, 24}, std::pair{10, 7}}) {
        PixelForgeState st;
        show_single(st, blank_dib(w, h, 1), 240, 240);
        ASSERT_GT(st.zoom, 2);
        for (int32_t out_w : {st.zoomed_width - 5, st.zoomed_width, 1}) {
            const int32_t stride = out_w + 8, out_h = st.zoomed_height / 2;
            std::vector<uint32_t> px(size_t(stride) * size_t(out_h + 1), 7);
            bme_canvas_paint(st, px.data(), stride, out_w, out_h);
            for (int32_t y = 0; y <= out_h; ++y)
                for (int32_t x = y < out_h ? out_w : 0; x < stride; ++x)
                    ASSERT_EQ(px[size_t(y) * size_t(stride) + size_t(x)], 7u) << x << "," << y;
            EXPECT_EQ(px[0], GREY);
        }
    }
}

TEST(BmeCanvas, ActualSizeCopyBesideOrBelowAndNoneAtZoomTwo)
{
    struct Case {
        int32_t cw, ch, zoom, copy_x, copy_y;
    };
    for (Case c : {Case{300, 35, 3, 33, 1}, Case{35, 300, 3, 1, 33}, Case{25, 25, 2, -1, -1},
                   Case{33, 33, 3, -1, -1}}) {
        PixelForgeState st;
        DibImage d = blank_dib(10, 10, 24);
        dib_set_pixel(d, 0, 0, 0);
        show_single(st, d, c.cw, c.ch);
        ASSERT_EQ(st.zoom, c.zoom);
        const CanvasCopyPlace place = bme_canvas_copy_place(st);
        EXPECT_EQ(place.x, c.copy_x) << c.cw << "x" << c.ch;
        EXPECT_EQ(place.y, c.copy_y);
        const Painted p = paint(st);
        EXPECT_EQ(p.at(1, 1), BLACK);  // the enlarged picture starts at (1, 1)
        if (place.x >= 0) {
            EXPECT_EQ(p.at(place.x, place.y), BLACK);
            EXPECT_EQ(p.at(place.x + 1, place.y), WHITE);
        }
        if (c.zoom == 2) {
            EXPECT_EQ(p.at(2, 5), WHITE);  // no grid line at x = 2
            EXPECT_EQ(p.at(25, 5), GREY);  // nothing beside the picture
        }
    }
}

TEST(BmeCanvas, TransparentPixelsShowGreyExceptWhileDrawing)
{
    PixelForgeState st;
    st.pictures.transparent = 1;
    st.pictures.key = {255, 255, 255};
    show_single(st, blank_dib(4, 4, 24), 8, 8);
    EXPECT_EQ(paint(st).at(1, 1), GREY);
    st.drag_tool = TOOL_DOTS;
    EXPECT_EQ(paint(st).at(1, 1), WHITE);
}

TEST(BmeCanvas, StrokeStoresOneStateAndRightPressRevertsExactly)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, blank_dib(10, 10, 1), 100, 100);
    st.colour_mode = COLOUR_BLACK;
    st.draw_colour = 0;
    st.tool = TOOL_LINES;
    // A press and release on one pixel: one new state.
    ASSERT_TRUE(bme_canvas_left_down(st, 35, 35));
    bme_canvas_left_up(st);
    EXPECT_EQ(st.undo_index, 1);
    EXPECT_EQ(st.changes, 1);
    EXPECT_EQ(st.drag_tool, 0);
    EXPECT_EQ(st.work_bitmap.at(3, 3), 0u);
    // Dragged outside the picture: clamped to the edge; right press: back to the state.
    const Raster before = st.work_bitmap;
    ASSERT_TRUE(bme_canvas_left_down(st, 5, 5));
    bme_canvas_move(st, 500, -40);
    EXPECT_EQ(st.cur_x, 9);
    EXPECT_EQ(st.cur_y, 0);
    EXPECT_EQ(st.work_bitmap.at(9, 0), 0u);
    bme_canvas_right_down(st, 5, 5);
    EXPECT_EQ(st.work_bitmap.px, before.px);
    EXPECT_EQ(st.undo_index, 1);
    EXPECT_EQ(st.changes, 1);
    EXPECT_EQ(st.drag_tool, 0);
    // Outside the enlarged picture no stroke starts.
    EXPECT_FALSE(bme_canvas_left_down(st, 100, 5));
    // A move within the same picture pixel draws nothing new.
    ASSERT_TRUE(bme_canvas_left_down(st, 5, 5));
    const int repaints = v.repaints;
    bme_canvas_move(st, 8, 9);
    EXPECT_EQ(v.repaints, repaints);
}

TEST(BmeCanvas, RightClickPicksByTheKindOfPicture)
{
    // Monochrome: black selects the black colour command, anything else the white one.
    PixelForgeState mono;
    show_single(mono, mono_dib({"#."}), 20, 10);
    bme_canvas_right_down(mono, 2, 2);
    EXPECT_EQ(mono.colour_mode, COLOUR_BLACK);
    bme_canvas_right_down(mono, 12, 2);
    EXPECT_EQ(mono.colour_mode, COLOUR_WHITE);
    EXPECT_EQ(mono.draw_colour, RASTER_WHITE);
    // Right double click on a two-colour picture: inverse.
    bme_canvas_inverse(mono, 2, 2);
    EXPECT_EQ(mono.colour_mode, COLOUR_INVERSE);

    // 4 bits with the palette window open: the first matching entry, or entry 0.
    PixelForgeState pal;
    CountingView v;
    pal.view = &v;
    DibImage d = blank_dib(2, 1, 4);
    dib_set_palette_entry(d, 3, {1, 2, 3});
    dib_set_palette_entry(d, 9, {1, 2, 3});
    dib_put_index(d, 0, 0, 9);
    show_single(pal, d, 20, 10);
    pal.colour_window = true;
    bme_canvas_right_down(pal, 2, 2);
    EXPECT_EQ(pal.selected_index, 3);
    EXPECT_EQ(v.palettes, 1);
    pal.work_bitmap.at(1, 0) = rgb_colorref(7, 7, 7);  // a colour of no entry
    bme_canvas_right_down(pal, 12, 2);
    EXPECT_EQ(pal.selected_index, 0);

    // 16 bits: the colour goes to the picker.
    PixelForgeState deep;
    deep.view = &v;
    DibImage d16 = blank_dib(1, 1, 16);
    dib_set_pixel(d16, 0, 0, rgb_colorref(255, 0, 0));
    show_single(deep, d16, 10, 10);
    deep.colour_window = true;
    bme_canvas_right_down(deep, 3, 3);
    EXPECT_EQ(v.picked, std::vector<ColorRef>{rgb_colorref(255, 0, 0)});
}

TEST(BmeCanvas, TimerClearsThePositionOffThePictureUnlessAMenuIsOpen)
{
    PixelForgeState st;
    show_single(st, blank_dib(10, 10, 1), 100, 200);
    struct Case {
        int32_t x, y;
        bool menu, clear;
    };
    for (Case c : {Case{5, 5, false, false}, Case{100, 5, false, true}, Case{-1, 5, false, true},
                   Case{5, 150, false, true}, Case{5, 150, true, false}})
        EXPECT_EQ(bme_canvas_timer(st, c.x, c.y, c.menu), c.clear) << c.x << "," << c.y;
    st.drag_tool = TOOL_DOTS;
    EXPECT_FALSE(bme_canvas_timer(st, 100, 5, false));
}
