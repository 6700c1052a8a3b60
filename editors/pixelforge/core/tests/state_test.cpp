// The editor state: pictures written back at every depth, transparency, and the undo table.
#include "bme_fixture.h"
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_tools.h"

#include <gtest/gtest.h>

namespace {

// A stroke as the canvas makes it: one dot at (x, y), stored as a state.
void dot(PixelForgeState& st, int32_t x, int32_t y)
{
    // Start, previous and current point are the same, so the stroke covers one pixel and nothing
    // from an earlier call is drawn along.
    st.start_x = st.prev_x = st.cur_x = x;
    st.start_y = st.prev_y = st.cur_y = y;
    st.drag_tool = st.last_drawn_tool = TOOL_DOTS;
    st.colour_mode = COLOUR_BLACK;
    st.draw_colour = 0;
    bme_draw_tool(st, 1);
    // The push comes after the drawing because it stores the picture as it is now; drag_tool is
    // cleared last to end the stroke.
    bme_undo_push(st, UNDO_STORE);
    st.drag_tool = 0;
}

}  // namespace

TEST(BmeWriteBack, MonochromeIsWhiteBlackWhateverThePaletteWas)
{
    // A 1-bit picture whose palette is black, white (the reverse of ours).
    DibImage d = mono_dib({"#..", ".#."});
    // Only the palette is swapped, the pixel bits stay. A correct load must therefore go by
    // colour: index 1 is now white, so "#.." shows as ".##".
    dib_set_palette_entry(d, 0, {0, 0, 0});
    dib_set_palette_entry(d, 1, {255, 255, 255});
    PixelForgeState st;
    show_single(st, d);
    // Index 0 was black: those pixels are black now.
    EXPECT_EQ(raster_rows(st.work_bitmap), (std::vector<std::string>{".##", "#.#"}));
    ASSERT_EQ(bme_bitmap_to_dib(st, st.pictures.images[1]), 1);
    const DibImage& out = st.pictures.images[1];
    EXPECT_EQ(out.bpp(), 1);
    // The palette is written as white, black again, and the bits are set to match it, so the
    // colours survive although the source's order does not.
    EXPECT_EQ(dib_palette_entry(out, 0), (BgrTriple{255, 255, 255}));
    EXPECT_EQ(dib_palette_entry(out, 1), (BgrTriple{0, 0, 0}));
    EXPECT_EQ(out.row(0)[0], 0x60);  // .## : bits 6 and 5
    EXPECT_EQ(out.row(1)[0], 0xA0);
    EXPECT_EQ(out.x_ppm(), DIB_DEFAULT_PPM);
}

TEST(BmeWriteBack, DepthOfAnEmptyPictureFollowsTheColourCount)
{
    // The pairs sit at the edges: 16 colours still fit 4 bits, while 17 already need 8.
    struct Case {
        int32_t colours;
        int bpp;
    };
    for (Case c : {Case{2, 1}, Case{16, 4}, Case{17, 8}, Case{256, 8}, Case{65536, 16},
                   Case{16777216, 24}}) {
        PixelForgeState st;
        show_single(st, blank_dib(5, 3, 24));
        // The shown picture has 24 bits, so the depth written to the empty target can only come
        // from this count.
        st.colours = c.colours;
        DibImage out;
        ASSERT_EQ(bme_bitmap_to_dib(st, out), 1);
        EXPECT_EQ(out.bpp(), c.bpp) << c.colours;
        EXPECT_EQ(out.width(), 5);
        EXPECT_EQ(out.height(), 3);
        if (c.bpp == 16) {
            EXPECT_EQ(out.compression(), DIB_BI_BITFIELDS);
            // The three masks stand where a palette would: five bits of red, six of green, five of
            // blue.
            EXPECT_EQ(get_le32(out.palette()), 0xF800u);
            EXPECT_EQ(get_le32(out.palette() + 4), 0x07E0u);
            EXPECT_EQ(get_le32(out.palette() + 8), 0x001Fu);
        }
        if (c.bpp == 8) {
            // In a bitmap header, zero means the full table of the depth, so 256 is written as 0
            // while 17 is written as itself.
            EXPECT_EQ(out.clr_used(), c.colours == 256 ? 0u : uint32_t(c.colours));
        }
    }
}

TEST(BmeWriteBack, SixteenBitRedAndFourBitNibbles)
{
    PixelForgeState st;
    show_single(st, blank_dib(3, 1, 16));
    st.work_bitmap.at(0, 0) = rgb_colorref(255, 0, 0);
    // Full red fills the top five bits of the 16-bit pixel, which is 0xF800.
    ASSERT_EQ(bme_bitmap_to_dib(st, st.pictures.images[1]), 1);
    EXPECT_EQ(get_le16(st.pictures.images[1].row(0)), 0xF800);

    PixelForgeState st4;
    show_single(st4, blank_dib(3, 1, 4));
    // Default palette: entry 0 black; white somewhere further on.
    st4.work_bitmap.at(0, 0) = st4.palette[2];
    st4.work_bitmap.at(1, 0) = st4.palette[5];
    st4.work_bitmap.at(2, 0) = st4.palette[7];
    ASSERT_EQ(bme_bitmap_to_dib(st4, st4.pictures.images[1]), 1);
    // The left pixel takes the high nibble: entries 2 and 5 make 0x25. The third pixel is alone in
    // its byte, so 7 gives 0x70 with an empty low nibble.
    EXPECT_EQ(st4.pictures.images[1].row(0)[0], 0x25);
    EXPECT_EQ(st4.pictures.images[1].row(0)[1], 0x70);
}

TEST(BmeWriteBack, ColourMissingFromThePaletteTakesTheNearestEntry)
{
    PixelForgeState st;
    show_single(st, blank_dib(2, 1, 8));
    const ColorRef near_red = rgb_colorref(250, 3, 1);
    int32_t red = -1;
    // The search stops at the first pure red, so the lowest such index is the one expected.
    for (int32_t i = 0; i < 256 && red < 0; ++i)
        if (st.palette[size_t(i)] == rgb_colorref(255, 0, 0))
            red = i;
    ASSERT_GE(red, 0);
    st.work_bitmap.at(0, 0) = near_red;
    ASSERT_EQ(bme_bitmap_to_dib(st, st.pictures.images[1]), 1);
    EXPECT_EQ(st.pictures.images[1].row(0)[0], red);
}

TEST(BmeWriteBack, NoWorkingBitmapKeepsThePictureAndItsGlyphCode)
{
    PixelForgeState st;
    DibImage glyph = mono_dib({"#."});
    // The glyph code travels in the resolution field. It must come back unchanged here, whereas
    // the picture in the first write-back test ends up with DIB_DEFAULT_PPM.
    glyph.set_x_ppm(0x263A);
    glyph.set_y_ppm(0);
    show_single(st, glyph);
    ASSERT_EQ(bme_bitmap_to_dib(st, st.pictures.images[1]), 1);
    EXPECT_EQ(st.pictures.images[1].x_ppm(), 0x263A);
    EXPECT_EQ(st.pictures.images[1].y_ppm(), 0);

    bme_bitmaps_free(st);
    // With the bitmaps freed there is nothing to write, so the call returns 0 and must leave its
    // target alone; clearing it first would lose the picture.
    EXPECT_EQ(bme_bitmap_to_dib(st, st.pictures.images[1]), 0);
    EXPECT_FALSE(st.pictures.images[1].empty());
}

TEST(BmeShow, TransparentKeyFindsItsExactPaletteEntryAndShowsGrey)
{
    DibImage d = blank_dib(4, 1, 8);
    // A green that the default palette does not hold, in entries 9 and 12.
    dib_set_palette_entry(d, 9, {3, 250, 7});
    dib_set_palette_entry(d, 12, {3, 250, 7});
    dib_put_index(d, 1, 0, 12);
    PixelForgeState st;
    st.pictures.transparent = 1;
    st.pictures.key = {3, 250, 7};
    show_single(st, d);
    // Two entries hold the key and the lower index is taken, although the pixel uses entry 12.
    // That pixel is still shown grey, so the match goes by colour and not by index.
    EXPECT_EQ(st.transparent_index, 9);
    // The key is stored blue, green, red, while rgb_colorref takes red first, hence the reversed
    // numbers.
    EXPECT_EQ(st.transparent_colour, rgb_colorref(7, 250, 3));
    EXPECT_EQ(st.view_bitmap.at(1, 0), BME_GREY);
    EXPECT_EQ(st.work_bitmap.at(1, 0), rgb_colorref(7, 250, 3));
    EXPECT_EQ(st.view_bitmap.at(0, 0), RASTER_WHITE);

    // A key no entry has exactly.
    st.pictures.key = {3, 251, 7};
    show_single(st, d);
    // One step of green away is no match: the key is not replaced by the nearest entry, as a drawn
    // colour is when writing back.
    EXPECT_EQ(st.transparent_index, -1);
}

TEST(BmeShow, PicturesOfEveryDepthBecomeTheColoursTheirPixelsHave)
{
    // Widths of one dot, of whole bytes of 1 bit and odd ones put pixels at every bit and
    // nibble of a row; palette pictures have fewer entries than their depth holds (a value
    // beyond the table is black).
    const struct {
        int bpp;
        uint32_t entries;
    } depths[] = {{1, 2}, {4, 5}, {8, 7}, {16, 0}, {24, 0}, {32, 0}};
    for (const auto& c : depths)
        for (int32_t w : {1, 8, 13}) {
            DibImage d;
            ASSERT_TRUE(dib_alloc(d, w, 3, c.bpp, c.entries)) << c.bpp;
            for (uint32_t i = 0; i < c.entries; ++i)
                dib_set_palette_entry(d, i,
                                      {uint8_t(40 * i), uint8_t(255 - 30 * i), uint8_t(7 * i)});
            uint32_t v = 0x1234567;
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // A fixed start value gives the same pixels on every run, so a failure can be
                    // repeated.
                    v = v * 1103515245u + 12345u;
                    // Palette pixels range over the whole depth, for example 0 to 15 with only 5
                    // entries at 4 bits, so values beyond the table do occur.
                    dib_put_index(d, x, y, c.bpp <= 8 ? (v >> 8) % (1u << c.bpp) : v >> 3);
                }
            PixelForgeState st;
            const Raster r = bme_dib_to_bitmap(st, d);
            // The size is asserted first, because the loops below index the raster by the
            // picture's own width and height.
            ASSERT_EQ(r.width, w) << c.bpp;
            ASSERT_EQ(r.height, 3) << c.bpp;
            EXPECT_EQ(r.mono, c.bpp == 1);
            for (int32_t y = 0; y < 3; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(r.at(x, y), raster_ink(r, dib_pixel(d, x, y)))
                        << c.bpp << " bits, " << w << " wide, at " << x << "," << y;
        }
}

TEST(BmeShow, TheViewBitmapIsMadeOnlyWhileTheDocumentIsTransparent)
{
    DibImage d = blank_dib(4, 1, 8);
    dib_put_index(d, 1, 0, 12);
    PixelForgeState st;
    show_single(st, d);
    EXPECT_TRUE(st.view_bitmap.empty());
    // Painted from the working bitmap.
    std::vector<uint32_t> out(size_t(st.canvas_width + 1) * size_t(st.canvas_height + 1));
    bme_canvas_paint(st, out.data(), st.canvas_width + 1, st.canvas_width + 1,
                     st.canvas_height + 1);
    const ColorRef c = st.work_bitmap.at(1, 0);
    // A ColorRef has red in its lowest byte and the canvas has blue there, so the two are
    // exchanged and the top byte is set to 0xFF.
    const uint32_t entry12 = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    // This is row 1, column 1 + zoom: the canvas starts with one line of border, and picture pixel
    // 1 begins one zoom step further right.
    EXPECT_EQ(out[size_t(st.canvas_width + 1) + 1 + size_t(st.zoom)], entry12);
    st.pictures.transparent = 1;
    st.pictures.key = dib_palette_entry(d, 12);
    show_single(st, d);
    EXPECT_EQ(st.view_bitmap.at(1, 0), BME_GREY);
    bme_canvas_paint(st, out.data(), st.canvas_width + 1, st.canvas_width + 1,
                     st.canvas_height + 1);
    EXPECT_EQ(out[size_t(st.canvas_width + 1) + 1 + size_t(st.zoom)], 0xFF808080u);
}

TEST(BmeShow, TellsTheWindowsAndMirrorsWithPreparation)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, blank_dib(32, 32, 1), 100, 70);
    // 70 / 32 is a little over 2 and is the tighter side, so the zoom is 2 and the width 2 * 32 =
    // 64.
    EXPECT_EQ(st.zoom, 2);
    EXPECT_EQ(st.zoomed_width, 64);
    EXPECT_EQ(v.repaints, 1);
    EXPECT_EQ(v.sizes, 1);
    EXPECT_EQ(v.sims, std::vector<int>{5});
    EXPECT_EQ(st.undo_index, 0);
    EXPECT_EQ(st.undo_newest, 0);
}

TEST(BmeUndo, HundredStrokesDropTheShownPicture)
{
    PixelForgeState st;
    show_single(st, blank_dib(100, 2, 1));
    for (int i = 0; i < 100; ++i)
        dot(st, i, 0);
    // The table holds 100 states, 0 to 99. The shown picture and 100 strokes make 101, so the
    // oldest falls out while the change count still reaches 100.
    EXPECT_EQ(st.undo_index, 99);
    EXPECT_EQ(st.changes, 100);
    int undone = 0;
    while (bme_undo(st))
        ++undone;
    EXPECT_EQ(undone, 99);
    // The state after the first stroke: only its dot.
    EXPECT_EQ(raster_rows(st.work_bitmap)[0].substr(0, 3), "#..");
    EXPECT_EQ(st.changes, 1);
}

TEST(BmeUndo, NewStrokeAfterUndoDropsRedo)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, blank_dib(8, 1, 1));
    EXPECT_FALSE(bme_undo(st));  // right after showing: nothing to undo
    dot(st, 0, 0);
    dot(st, 1, 0);
    ASSERT_TRUE(bme_undo(st));
    ASSERT_TRUE(bme_undo(st));
    // Both undone states lie ahead of index 0. This stroke takes slot 1 and must free slot 2, or a
    // redo could bring back a picture from the dropped branch.
    dot(st, 5, 0);
    EXPECT_FALSE(bme_redo(st));
    EXPECT_EQ(st.changes, 1);
    EXPECT_EQ(st.undo_newest, 1);
    EXPECT_TRUE(st.undo[2].bitmap.empty());
    EXPECT_EQ(raster_rows(st.work_bitmap)[0], ".....#..");
    // Each stored state mirrors the picture without preparation.
    EXPECT_EQ(v.sims.back(), 4);
}

TEST(BmeUndo, UndoOfASizeChangeRestoresTheSize)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    show_single(st, blank_dib(4, 3, 1), 40, 40);
    bme_set_size(st, 5, 3, true);
    EXPECT_EQ(st.width, 5);
    // The zoom follows the size: 40 / 4 gives 10 for the first picture, 40 / 5 gives 8 now, and
    // the undo below has to bring back 10.
    EXPECT_EQ(st.zoom, 8);
    const int sizes = v.sizes;
    ASSERT_TRUE(bme_undo(st));
    EXPECT_EQ(st.width, 4);
    EXPECT_EQ(st.work_bitmap.width, 4);
    EXPECT_EQ(st.zoom, 10);
    // Undoing a change of size must tell the view once that the size is different, or the window
    // would keep its old layout.
    EXPECT_EQ(v.sizes, sizes + 1);
    ASSERT_TRUE(bme_redo(st));
    EXPECT_EQ(st.width, 5);
}
