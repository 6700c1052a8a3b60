// Stepping through picture lists, selecting by character and Alt + keypad number, playing.
#include "bme_fixture.h"
#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_multi.h"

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
