// Stepping through picture lists, selecting by character and Alt + keypad number, playing.
#include "bme_fixture.h"
#include "counted_memory.h"
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_multi.h"
#include "pixelforge/core/bme_tools.h"

#include <gtest/gtest.h>

namespace {

// A font-like list: glyphs at the given slots (a 1 x 1 picture each, black in slot 65).
void font_list(PixelForgeState& st, int first, int count, const std::vector<int>& slots)
{
    imglist_free(st.pictures);
    st.pictures.first = uint16_t(first);
    st.pictures.count = uint16_t(count);
    for (int s : slots)
        st.pictures.images[size_t(s)] = s == 65 ? mono_dib({"#"}) : mono_dib({"."});
    st.pictures.current = uint16_t(slots[0] - first);
    st.canvas_width = st.canvas_height = 50;
    bme_show_picture(st, st.pictures.images[size_t(slots[0])]);
}

int slot(const PixelForgeState& st)
{
    return st.pictures.first + st.pictures.current;
}

// An animation of n frames of w x h dots in slots 1..n, 8 bits, frame k all of palette entry
// k, each with the delay; frame 1 shown.
void animation(PixelForgeState& st, int n, int delay, int32_t w = 3, int32_t h = 2)
{
    imglist_free(st.pictures);
    st.pictures.first = 1;
    st.pictures.count = uint16_t(n);
    for (int k = 1; k <= n; ++k) {
        DibImage d = blank_dib(w, h, 8);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                dib_put_index(d, x, y, uint32_t(k));
        st.pictures.images[size_t(k)] = std::move(d);
        st.pictures.delay[size_t(k)] = uint8_t(delay);
    }
    st.pictures.current = 0;
    st.canvas_width = st.canvas_height = 50;
    bme_show_picture(st, st.pictures.images[1]);
}

// The frame as the editor makes it from its picture.
Raster converted(const PixelForgeState& st, int slot)
{
    PixelForgeState scratch;
    return bme_dib_to_bitmap(scratch, st.pictures.images[size_t(slot)]);
}

// The pictures the editor holds ready for the canvas: the undo states, the working bitmap and
// the view bitmap.
int rasters_held(const PixelForgeState& st)
{
    int n = !st.work_bitmap.empty() + !st.view_bitmap.empty();
    for (const UndoEntry& e : st.undo)
        n += !e.bitmap.empty();
    return n;
}

}  // namespace

TEST(BmeMulti, SteppingWrapsAndSkipsEmptySlots)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    MultiDialogState dlg{.open = true, .play_text = "Stop"};
    font_list(st, 32, 96, {32, 40, 127});
    bme_key_step(st, dlg, true);
    EXPECT_EQ(slot(st), 40);
    EXPECT_EQ(dlg.play_text, "Play");
    bme_key_step(st, dlg, true);
    EXPECT_EQ(slot(st), 127);
    bme_key_step(st, dlg, true);
    EXPECT_EQ(slot(st), 32);
    bme_key_step(st, dlg, false);
    EXPECT_EQ(slot(st), 127);
    EXPECT_EQ(v.fields.back(), (std::pair<int, int>{127, 0}));
    EXPECT_EQ(st.pictures.current_delay, 0);
}

TEST(BmeMulti, StepWritesTheEditBack)
{
    PixelForgeState st;
    MultiDialogState dlg;
    font_list(st, 1, 2, {1, 2});
    st.work_bitmap.at(0, 0) = RASTER_BLACK;
    bme_key_step(st, dlg, true);
    EXPECT_EQ(dib_get_index(st.pictures.images[1], 0, 0), 1u);
}

TEST(BmeMulti, CharacterAndAltNumberSelectTheirSlot)
{
    PixelForgeState st;
    MultiDialogState dlg{.open = true, .play_text = "Stop"};
    font_list(st, 32, 96, {32, 65, 66});
    EXPECT_TRUE(bme_key_char(st, dlg, 'A'));
    EXPECT_EQ(slot(st), 65);
    EXPECT_EQ(st.work_bitmap.at(0, 0), RASTER_BLACK);
    EXPECT_EQ(dlg.play_text, "Play");
    EXPECT_TRUE(bme_key_char(st, dlg, 'B'));
    // Alt with keypad 6, 5: the number comes when a key is released.
    AltNumber alt;
    EXPECT_FALSE(bme_alt_release(alt).has_value());
    bme_alt_digit(alt, 6);
    bme_alt_digit(alt, 5);
    const auto n = bme_alt_release(alt);
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(bme_key_char(st, dlg, *n));
    EXPECT_EQ(slot(st), 65);
    EXPECT_FALSE(bme_alt_release(alt).has_value());
    // Codes outside the list or at an empty slot select nothing.
    for (int c : {31, 128, 70, 300})
        EXPECT_FALSE(bme_key_char(st, dlg, c)) << c;
    EXPECT_EQ(slot(st), 65);
}

TEST(BmeMulti, PlayCountsDownAndStopsAtAPictureWithoutDelay)
{
    PixelForgeState st;
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    font_list(st, 1, 3, {1, 2, 3});
    st.pictures.delay[1] = 2;
    st.pictures.delay[2] = 1;
    st.pictures.delay[3] = 0;
    bme_key_play(st, dlg);
    EXPECT_EQ(dlg.play_text, "Stop");
    EXPECT_EQ(st.pictures.current_delay, 2);
    bme_play_tick(st);
    EXPECT_EQ(slot(st), 1);
    bme_play_tick(st);
    EXPECT_EQ(slot(st), 2);
    EXPECT_EQ(st.pictures.current_delay, 1);
    bme_play_tick(st);
    EXPECT_EQ(slot(st), 3);
    for (int i = 0; i < 5; ++i)
        bme_play_tick(st);
    EXPECT_EQ(slot(st), 3);
    // Up again stops; with the dialog closed the up arrow never starts playing.
    bme_key_play(st, dlg);
    EXPECT_EQ(dlg.play_text, "Play");
    MultiDialogState closed;
    bme_key_play(st, closed);
    EXPECT_EQ(st.pictures.current_delay, 0);
}

TEST(BmeMulti, DelayFieldIsLimitedTo127AndOnePictureOnlyResetsTheButton)
{
    PixelForgeState st;
    font_list(st, 1, 2, {1, 2});
    bme_multi_set_delay(st, "200");
    EXPECT_EQ(st.pictures.delay[1], 127);
    bme_multi_set_delay(st, "");
    EXPECT_EQ(st.pictures.delay[1], 127);
    bme_multi_set_delay(st, "12");
    EXPECT_EQ(st.pictures.delay[1], 12);

    PixelForgeState one;
    font_list(one, 1, 1, {1});
    MultiDialogState dlg{.open = false, .play_text = "Stop"};
    bme_key_step(one, dlg, true);
    EXPECT_EQ(slot(one), 1);
    EXPECT_EQ(dlg.play_text, "Play");
}

TEST(BmePlay, EachFrameIsMadeFromItsPictureAndDrawnOnceWhenItComes)
{
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    animation(st, 3, 2);
    v.repaints = 0;
    bme_key_play(st, dlg);
    // Two ticks a frame, drawn once when it comes.
    const int order[] = {2, 3, 1, 2, 3, 1, 2};
    for (size_t i = 0; i < std::size(order); ++i) {
        bme_play_tick(st);
        EXPECT_EQ(v.repaints, int(i)) << "between frames nothing is drawn";
        bme_play_tick(st);
        ASSERT_EQ(slot(st), order[i]);
        EXPECT_EQ(v.repaints, int(i) + 1);
        // Shown as the editor shows any picture: the working bitmap and its undo state 0.
        EXPECT_EQ(st.work_bitmap.px, converted(st, order[i]).px) << i;
        EXPECT_EQ(bme_undo_bitmap(st, 0).px, st.work_bitmap.px) << i;
        EXPECT_EQ(st.undo_newest, 0);
    }
    // A frame shows its picture as it is when it comes, not as an earlier round saw it.
    dib_put_index(st.pictures.images[3], 0, 0, 9);
    bme_play_tick(st);
    bme_play_tick(st);
    ASSERT_EQ(slot(st), 3);
    EXPECT_EQ(st.work_bitmap.px, converted(st, 3).px);
    EXPECT_NE(st.work_bitmap.at(0, 0), st.work_bitmap.at(1, 0));

    // Stopped by a stroke, the frame shown is undo state 0: the stroke can be taken back.
    const Raster shown = st.work_bitmap;
    st.work_bitmap.at(1, 1) = RASTER_BLACK;
    bme_undo_push(st, UNDO_STORE);
    EXPECT_EQ(st.pictures.current_delay, 0);
    bme_play_tick(st);
    ASSERT_EQ(slot(st), 3);
    ASSERT_TRUE(bme_undo(st));
    EXPECT_EQ(st.work_bitmap.px, shown.px);
}

TEST(BmePlay, FramesOfOtherSizesAndDepthsAreMadeWhole)
{
    // Each frame is made in the block of the one before (and its undo state 0 when wanted): a
    // smaller or larger one, a monochrome one after colours and back, each comes out as the editor
    // makes it anew.
    PixelForgeState st;
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    imglist_free(st.pictures);
    st.pictures.first = 1;
    st.pictures.count = 5;
    st.pictures.images[1] = blank_dib(7, 5, 24);
    st.pictures.images[2] = mono_dib({"#..#", "..#.", "#..."});
    st.pictures.images[3] = blank_dib(2, 1, 8);
    st.pictures.images[4] = blank_dib(9, 6, 4);
    st.pictures.images[5] = mono_dib({".#"});
    for (int k = 1; k <= 5; ++k) {
        DibImage& d = st.pictures.images[size_t(k)];
        for (int32_t y = 0; y < d.height(); ++y)
            for (int32_t x = 0; x < d.width(); ++x)
                if (d.bpp() > 1)
                    dib_set_pixel(d, x, y, rgb_colorref(uint8_t(40 * k), uint8_t(x * 20), 0));
        st.pictures.delay[size_t(k)] = 1;
    }
    st.canvas_width = st.canvas_height = 50;
    bme_show_picture(st, st.pictures.images[1]);
    bme_key_play(st, dlg);
    for (int i = 0; i < 10; ++i) {
        bme_play_tick(st);
        const Raster want = converted(st, slot(st));
        EXPECT_EQ(st.work_bitmap.width, want.width) << i;
        EXPECT_EQ(st.work_bitmap.height, want.height) << i;
        EXPECT_EQ(st.work_bitmap.mono, want.mono) << i;
        EXPECT_EQ(st.work_bitmap.px, want.px) << i;
        EXPECT_EQ(bme_undo_bitmap(st, 0).px, want.px) << i;
    }
}

TEST(BmePlay, APlayHoldsTheFrameItShowsOnceAndMakesNoBlockForTheNext)
{
    // Frames of 128 x 64 dots, 32 KiB each made ready. Two rounds of a four-frame play hold
    // each frame once, as the working bitmap (and the view bitmap while the list is
    // transparent), its undo state 0 left to be made when wanted; the frame changes allocate
    // less than one frame besides: the next frame goes into the block of the one leaving.
    const struct {
        bool transparent;
        int rasters;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.transparent ? "transparent" : "opaque");
        PixelForgeState st;
        MultiDialogState dlg{.open = true, .play_text = "Play"};
        animation(st, 4, 1, 128, 64);
        if (c.transparent) {
            st.pictures.transparent = 1;
            st.pictures.key = dib_palette_entry(st.pictures.images[1], 2);
            bme_show_picture(st, st.pictures.images[1]);
        }
        const size_t frame_bytes = 128 * 64 * sizeof(ColorRef);
        std::vector<Raster> want(5);
        for (int k = 1; k <= 4; ++k)
            want[size_t(k)] = converted(st, k);
        bme_key_play(st, dlg);
        counted_memory::Budget budget;
        for (int i = 0; i < 8; ++i) {
            bme_play_tick(st);
            EXPECT_EQ(rasters_held(st), c.rasters) << i;
            EXPECT_EQ(st.work_bitmap.px, want[size_t(slot(st))].px) << i;
        }
        EXPECT_EQ(slot(st), 1);
        EXPECT_LT(budget.used_at_peak(), frame_bytes);
    }
}

TEST(BmePlay, AFramesUndoStateIsMadeFromItsPictureWhenFirstWanted)
{
    // The play stops on frame 2 of 3 x 2 dots, shown without its undo state 0; whatever wants
    // that state next finds the frame as it was shown, not as the working bitmap has become
    // since. `check` looks at the working bitmap after the action.
    using Check = void (*)(const Raster& work, const Raster& frame);
    const Check unchanged = [](const Raster& work, const Raster& frame) {
        EXPECT_EQ(work.px, frame.px);
    };
    const struct {
        const char* what;
        void (*act)(PixelForgeState&);
        Check check;
    } cases[] = {
        {"a stroke, then Undo",
         [](PixelForgeState& st) {
             st.work_bitmap.at(1, 1) = RASTER_BLACK;
             bme_undo_push(st, UNDO_STORE);
             EXPECT_TRUE(bme_undo(st));
         },
         unchanged},
        {"a stroke taken back by the right button",
         [](PixelForgeState& st) {
             st.work_bitmap.at(1, 1) = RASTER_BLACK;
             bme_undo_push(st, UNDO_REVERT);
         },
         unchanged},
        {"a line drawn again at each step of its stroke",
         [](PixelForgeState& st) {
             st.colour_mode = COLOUR_BLACK;
             st.draw_colour = RASTER_BLACK;
             st.tool = st.drag_tool = st.last_drawn_tool = TOOL_LINES;
             st.start_x = st.prev_x = st.cur_x = 0;
             st.start_y = st.prev_y = st.cur_y = 0;
             bme_draw_tool(st, DRAW_PRESS);
             st.cur_x = 2;
             bme_draw_tool(st, DRAW_STEP);
             st.cur_y = 1;
             bme_draw_tool(st, DRAW_STEP);
             bme_undo_push(st, UNDO_STORE);
             st.drag_tool = 0;
         },
         [](const Raster& work, const Raster& frame) {
             // The line along the top row is gone again, the one to (2, 1) drawn on the frame.
             ASSERT_EQ(work.px.size(), frame.px.size());
             EXPECT_EQ(work.at(2, 0), frame.at(2, 0));
             EXPECT_EQ(work.at(0, 1), frame.at(0, 1));
             EXPECT_EQ(work.at(0, 0), RASTER_BLACK);
             EXPECT_EQ(work.at(2, 1), RASTER_BLACK);
         }},
        {"a wider picture", [](PixelForgeState& st) { bme_set_size(st, 4, 2, true); },
         [](const Raster& work, const Raster& frame) {
             ASSERT_EQ(work.width, 4);
             for (int32_t y = 0; y < 2; ++y)
                 for (int32_t x = 0; x < 4; ++x)
                     EXPECT_EQ(work.at(x, y), x < 3 ? frame.at(x, y) : RASTER_WHITE);
         }},
        {"the picture written back in the middle of a stroke, then Undo",
         [](PixelForgeState& st) {
             st.work_bitmap.at(1, 1) = RASTER_BLACK;
             EXPECT_TRUE(bme_store_current(st));
             bme_undo_push(st, UNDO_STORE);
             EXPECT_TRUE(bme_undo(st));
         },
         unchanged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PixelForgeState st;
        MultiDialogState dlg{.open = true, .play_text = "Play"};
        animation(st, 3, 1);
        bme_key_play(st, dlg);
        bme_play_tick(st);
        ASSERT_EQ(slot(st), 2);
        ASSERT_EQ(rasters_held(st), 1) << "undo state 0 is made already";
        const Raster frame = converted(st, 2);
        c.act(st);
        c.check(st.work_bitmap, frame);
        EXPECT_EQ(bme_undo_bitmap(st, 0).px, frame.px);
    }
}

TEST(BmePlay, TheOnlyPictureOfAListWithGapsIsNotShownAgain)
{
    // Slots 1..3 with a picture in slot 2 only: each round comes back to it.
    PixelForgeState st;
    CountingView v;
    st.view = &v;
    MultiDialogState dlg{.open = true, .play_text = "Play"};
    font_list(st, 1, 3, {2});
    st.pictures.delay[2] = 1;
    st.work_bitmap.at(0, 0) = RASTER_BLACK;
    bme_undo_push(st, UNDO_STORE);
    v.repaints = 0;
    v.sims.clear();
    bme_key_play(st, dlg);
    for (int i = 0; i < 10; ++i)
        bme_play_tick(st);
    EXPECT_EQ(slot(st), 2);
    EXPECT_EQ(st.pictures.current_delay, 1) << "still playing";
    EXPECT_EQ(v.repaints, 0);
    EXPECT_TRUE(v.sims.empty());
    EXPECT_EQ(st.undo_newest, 1) << "the edit can still be undone";
}
