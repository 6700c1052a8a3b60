// The palette window's grid and marks, and the colour picker's field, strips and inputs.
#include "bme_fixture.h"
#include "pixelforge/core/bme_colours.h"

#include <gtest/gtest.h>

namespace {

// A 4- or 8-bit picture whose palette has `entries` entries.
DibImage palette_dib(int bpp, uint32_t entries)
{
    DibImage d;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_TRUE(dib_alloc(d, 4, 4, bpp, entries));
    // The products wrap at 256 in larger palettes, but red is the index itself, so up to 256
    // entries all differ.
    for (uint32_t i = 0; i < entries; ++i)
        dib_set_palette_entry(d, i, {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    return d;
}

}  // namespace

TEST(BmePalette, GridLayoutByColourCount)
{
    struct Case {
        int bpp;
        uint32_t entries;
        int32_t per_row, size, rows, client_w, client_h;
    };
    // The client size is cells times cell size plus one pixel: 5 * 24 + 1 = 121. The cases stand
    // on both sides of the change of layout: 64 entries fill 8 rows of 8 large cells, while 65
    // need 16 small cells a row and a fifth row for the last entry.
    for (Case c : {Case{4, 5, 5, 24, 1, 121, 25}, Case{4, 16, 8, 24, 2, 193, 49},
                   Case{8, 64, 8, 24, 8, 193, 193}, Case{8, 65, 16, 14, 5, 225, 71},
                   Case{8, 256, 16, 14, 16, 225, 225}}) {
        PixelForgeState st;
        show_single(st, palette_dib(c.bpp, c.entries));
        ASSERT_EQ(bme_colour_window_open(st), ColourWindow::PALETTE);
        EXPECT_EQ(st.cells_per_row, c.per_row) << c.entries;
        EXPECT_EQ(st.cell_size, c.size);
        EXPECT_EQ(st.cell_rows, c.rows);
        EXPECT_EQ(bme_palette_client_width(st), c.client_w);
        EXPECT_EQ(bme_palette_client_height(st), c.client_h);
    }
    PixelForgeState mono, deep;
    show_single(mono, blank_dib(2, 2, 1));
    EXPECT_EQ(bme_colour_window_open(mono), ColourWindow::NONE);
    show_single(deep, blank_dib(2, 2, 24));
    EXPECT_EQ(bme_colour_window_open(deep), ColourWindow::PICKER);
}

TEST(BmePalette, ClicksChooseAndToggleTheTransparentEntry)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, palette_dib(4, 16));
    // Set beyond the 16 entries before the window opens, since opening is what must bring it into
    // range.
    st.selected_index = 40;
    bme_colour_window_open(st);
    EXPECT_EQ(st.selected_index, 15);  // kept inside the palette
    EXPECT_EQ(st.draw_colour, st.palette[15]);
    // x = 53 is column 2 and y = 29 is row 1, so with 8 cells a row the entry is 1 * 8 + 2 = 10.
    bme_palette_click(st, 24 * 2 + 5, 24 + 5, false);  // cell 10
    EXPECT_EQ(st.selected_index, 10);
    EXPECT_EQ(st.draw_colour, st.palette[10]);
    bme_palette_click(st, 24 * 3 + 1, 1, true);  // cell 3 becomes transparent
    EXPECT_EQ(st.transparent_index, 3);
    EXPECT_TRUE(bme_transparent(st));
    EXPECT_EQ(colorref_of(st.pictures.key), st.palette[3]);
    // Counted from here, so that only the repaint for dropping the transparency is checked.
    const int repaints = v.repaints;
    bme_palette_click(st, 24 * 3 + 1, 1, true);  // again: transparency dropped
    EXPECT_EQ(st.transparent_index, -1);
    EXPECT_FALSE(bme_transparent(st));
    EXPECT_EQ(v.repaints, repaints + 1);
    // Outside the cells: nothing.
    bme_palette_click(st, 24 * 8 + 0, 5, false);
    // Two rows of 24 end at y = 48, so y = 51 is below them, just as x = 192 above is the first
    // column past eight cells.
    bme_palette_click(st, 5, 24 * 2 + 3, false);
    // Still 10 after the right clicks as well: they change the transparent entry, not the selected
    // one.
    EXPECT_EQ(st.selected_index, 10);
}

TEST(BmePalette, MarkersOfSelectedAndTransparentEntries)
{
    PixelForgeState st;
    show_single(st, palette_dib(4, 5));
    bme_colour_window_open(st);
    // Both marks on one entry: the marker must then show the transparent colour inside the black
    // outline. The indices are written straight into the state, so the palette has to be painted
    // again after each change to see it.
    st.selected_index = 1;
    st.transparent_index = 1;
    Raster r = bme_palette_paint(st);
    // Cell 1 at x = 25: marker square from x 24, outline black, inside (220, 0, 220), the
    // swatch outlined white and filled with the entry.
    EXPECT_EQ(r.at(24, 0), RASTER_BLACK);
    EXPECT_EQ(r.at(25, 1), BME_MARK_TRANSPARENT);
    EXPECT_EQ(r.at(26, 2), RASTER_WHITE);
    EXPECT_EQ(r.at(30, 10), st.palette[1]);
    st.transparent_index = -1;
    r = bme_palette_paint(st);
    EXPECT_EQ(r.at(25, 1), RASTER_BLACK);
    // An unmarked cell: outline and fill of its own colour, background around it.
    EXPECT_EQ(r.at(2 * 24 + 2, 2), st.palette[2]);
    EXPECT_EQ(r.at(2 * 24 + 1, 1), BME_BUTTON_FACE);
    st.selected_index = 4;
    st.transparent_index = 2;
    r = bme_palette_paint(st);
    // Transparent but not selected, the cell has the mark colour at its very corner, where the
    // selected cell above had a black outline.
    EXPECT_EQ(r.at(2 * 24, 0), BME_MARK_TRANSPARENT);
}

TEST(BmePicker, FieldStripsAndTheRgb565Look)
{
    const Raster f = bme_picker_field_build(false);
    EXPECT_EQ(f.at(150, 20), rgb_colorref(255, 0, 0));
    EXPECT_EQ(f.at(20, 150), RASTER_WHITE);
    EXPECT_EQ(f.at(5, 5), RASTER_BLACK);
    // Block (1, 1): red v, green u, blue 255; the block's last column and row give 255.
    EXPECT_EQ(f.at(64 + 63, 64 + 63), rgb_colorref(255, 255, 255));
    // Column 17 of the block's 63 steps is 17 * 255 / 63 = 68.8, expected as 69 in green; row 0
    // leaves red at 0.
    EXPECT_EQ(f.at(64 + 17, 64), rgb_colorref(0, 69, 255));
    const Raster s = bme_picker_shade_build(rgb_colorref(100, 200, 0), false);
    EXPECT_EQ(s.at(0, 0), RASTER_WHITE);
    // The strip has two halves, rows 0 to 95 from white to the colour and 96 to 191 from the
    // colour to black, so the pure colour stands in both middle rows.
    EXPECT_EQ(s.at(0, 95), rgb_colorref(100, 200, 0));
    EXPECT_EQ(s.at(0, 96), rgb_colorref(100, 200, 0));
    EXPECT_EQ(s.at(0, 191), RASTER_BLACK);
    const Raster b =
        bme_picker_blend_build(rgb_colorref(0, 0, 0), rgb_colorref(255, 100, 10), false);
    EXPECT_EQ(b.at(0, 0), 0u);
    EXPECT_EQ(b.at(0, 191), rgb_colorref(255, 100, 10));
    // Row 100 of 191 steps, with fractions dropped: 255 * 100 / 191 = 133.5 gives 133, 100 gives
    // 52 and 10 gives 5.
    EXPECT_EQ(b.at(0, 100), rgb_colorref(133, 52, 5));
    // Shown as 16 bits store them: pure red stays, green 2 becomes 0.
    const Raster f16 = bme_picker_field_build(true);
    EXPECT_EQ(f16.at(150, 20), rgb_colorref(255, 0, 0));
    EXPECT_EQ(f16.at(64, 64), rgb_colorref(0, 0, 255));
    // Red 9 keeps its top five bits and reads 8, green 2 is less than one step of six bits and
    // reads 0, and blue 255 comes back as 255 rather than 248.
    EXPECT_EQ(bme_rgb565_look(rgb_colorref(9, 2, 255)), rgb_colorref(8, 0, 255));
}

TEST(BmePicker, DragKeepsTheBaseAndOnlyOneButtonAloneCounts)
{
    PixelForgeState st;
    show_single(st, blank_dib(2, 2, 24));
    bme_colour_window_open(st);
    // The same clip goes through every call of the drag: the press confines the pointer,
    // bme_picker_confine applies the limits and the release lifts them.
    PickerClip clip;
    EXPECT_TRUE(bme_picker_mouse(st, clip, {.press = true, .left = true, .x = 150, .y = 20}));
    EXPECT_EQ(st.draw_colour, rgb_colorref(255, 0, 0));
    EXPECT_EQ(st.picker_base, RASTER_BLACK);  // the colour shown before the press
    // No press flag, so this continues the drag. The base must stay the colour from before the
    // press, not become the red passed on the way.
    bme_picker_mouse(st, clip, {.left = true, .x = 180, .y = 20});
    EXPECT_EQ(st.draw_colour, rgb_colorref(0, 255, 0));
    EXPECT_EQ(st.picker_base, RASTER_BLACK);
    // The last row of the blend strip shows the base.
    EXPECT_EQ(st.picker_blend.at(0, 191), RASTER_BLACK);
    // Dragged out of the field the point stays at its edge, and so is the pointer held.
    bme_picker_mouse(st, clip, {.left = true, .x = 270, .y = 20});
    EXPECT_EQ(st.draw_colour, st.picker_field.at(255, 20));
    // Each case gives a pointer position, where it must be held and whether that moved it. The
    // limits are 0 to 255 across and 0 to 191 down, both ends included.
    for (auto [x, y, want_x, want_y, moved] : {std::tuple{270, 20, 255, 20, true},
                                               {-5, -7, 0, 0, true},
                                               {100, 300, 100, 191, true},
                                               {100, 100, 100, 100, false}}) {
        int32_t px = x, py = y;
        EXPECT_EQ(bme_picker_confine(clip, px, py), moved) << x << "," << y;
        EXPECT_EQ(px, want_x);
        EXPECT_EQ(py, want_y);
    }
    bme_picker_release(st, clip, false);
    // Released, the pointer is free.
    int32_t fx = 270, fy = 20;
    // The same point was pulled back to x = 255 while the button was down.
    EXPECT_FALSE(bme_picker_confine(clip, fx, fy));
    // Both buttons, or a modifier: nothing.
    const ColorRef before = st.draw_colour;
    // The point lies inside the field, so the refusal in these three calls comes from the extra
    // button or modifier alone.
    EXPECT_FALSE(bme_picker_mouse(st, clip,
                                  {.press = true, .left = true, .right = true, .x = 20, .y = 150}));
    EXPECT_FALSE(bme_picker_mouse(st, clip,
                                  {.press = true, .left = true, .shift = true, .x = 20, .y = 150}));
    EXPECT_FALSE(bme_picker_mouse(st, clip,
                                  {.press = true, .right = true, .ctrl = true, .x = 20, .y = 150}));
    EXPECT_EQ(st.draw_colour, before);
}

TEST(BmePicker, SwatchesMakeAndDropTheTransparentColour)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, blank_dib(2, 2, 24));
    bme_colour_window_open(st);
    st.draw_colour = rgb_colorref(1, 2, 3);
    PickerClip clip;
    // A right press on the drawing colour's swatch makes that colour the transparent one; the
    // release below passes true for the right button.
    bme_picker_mouse(st, clip, {.press = true, .right = true, .x = 70, .y = 220});
    EXPECT_TRUE(bme_transparent(st));
    EXPECT_EQ(st.transparent_colour, rgb_colorref(1, 2, 3));
    bme_picker_release(st, clip, true);
    EXPECT_EQ(v.repaints, 2);  // shown once, then the new transparency
    // Left on the transparent swatch: it becomes the drawing colour.
    st.draw_colour = 0;
    // The drawing colour was set to black first, so 1, 2, 3 can only have come from the swatch.
    EXPECT_TRUE(bme_picker_mouse(st, clip, {.press = true, .left = true, .x = 200, .y = 230}));
    EXPECT_EQ(st.draw_colour, rgb_colorref(1, 2, 3));
    bme_picker_release(st, clip, false);
    // Right on it: transparency removed.
    bme_picker_mouse(st, clip, {.press = true, .right = true, .x = 200, .y = 230});
    EXPECT_FALSE(bme_transparent(st));
}

TEST(BmePicker, TypedNumbersWrapAndKeepTheOtherFields)
{
    PixelForgeState st;
    show_single(st, blank_dib(2, 2, 24));
    bme_colour_window_open(st);
    // 300 wraps to 300 - 256 = 44, and the empty blue field keeps the blue of the current colour,
    // 0.
    bme_picker_typed(st, "10", "300", "");
    EXPECT_EQ(st.draw_colour, rgb_colorref(10, 44, 0));
    EXPECT_EQ(st.picker_base, RASTER_BLACK);
    bme_picker_typed(st, "20", "44", "0");
    EXPECT_EQ(st.draw_colour, rgb_colorref(20, 44, 0));
    // Each typed entry moves the colour it replaces into the base, unlike a drag, which keeps one
    // base throughout.
    EXPECT_EQ(st.picker_base, rgb_colorref(10, 44, 0));
    EXPECT_EQ(st.picker_blend.at(0, 191), rgb_colorref(10, 44, 0));
}
