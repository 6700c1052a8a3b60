/*
 * Renders instruments and checks pixels, measured geometry and the frame list. The model holds the
 * state: its settings are measured into geo, a frame is drawn and kept in the list, and a later
 * request for the same frame is answered from there. A test that changes settings after a normal
 * render therefore has to clear the frames before the change shows. Golden pictures pin the
 * default instrument, while the other tests probe single pixels or count colours.
 */
#include <gtest/gtest.h>

#include "dib_golden.h"
#include "gaugemaker/core/ins_geometry.h"
#include "gaugemaker/core/ins_raster.h"
#include "gaugemaker/core/ins_render.h"
#include "ins_fixture.h"

namespace {

constexpr ColorRef RED = 0x0000FF, WHITE = 0xFFFFFF;

TEST(InsRender, DefaultInstrumentGivesFramesZeroOneAndNAsDrawn)
{
    auto m = ins_test_model();
    DibImage frame;
    // The return value is the number of the last frame, also when frame 0 is asked for; a frame
    // number past it gives 0, as 106 does below.
    ASSERT_EQ(ins_render_frame(*m, &frame, 0, false), 105);
    EXPECT_EQ(m->geo.begin_deg, 150);
    EXPECT_EQ(m->geo.end_deg, 30);
    EXPECT_EQ(m->geo.sweep, 120);
    EXPECT_EQ(frame.width(), m->geo.w);
    EXPECT_EQ(frame.height(), m->geo.h);
    EXPECT_TRUE(dib_matches_golden(frame, ins_golden("default_frame0")));
    EXPECT_EQ(ins_count_colour(frame, RED), 0);  // no indicator in frame 0
    ASSERT_EQ(ins_render_frame(*m, &frame, 1, false), 105);
    EXPECT_TRUE(dib_matches_golden(frame, ins_golden("default_frame1")));
    EXPECT_GT(ins_count_colour(frame, RED), 50);
    ASSERT_EQ(ins_render_frame(*m, &frame, 105, false), 105);
    EXPECT_TRUE(dib_matches_golden(frame, ins_golden("default_frame105")));
    // The indicator starts at the left end of the sweep and ends at the right one.
    const int rp_x = m->geo.rp_x;
    long left = 0, right = 0;
    DibImage first;
    ins_render_frame(*m, &first, 1, false);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            // Each comparison adds 0 or 1. The 10 pixels on either side of the rotation point are
            // left out, so that only ink clearly to one side counts.
            left += x < rp_x - 10 && dib_pixel(first, x, y) == RED;
            right += x > rp_x + 10 && dib_pixel(frame, x, y) == RED;
        }
    EXPECT_GT(left, 20);
    EXPECT_GT(right, 20);
    EXPECT_EQ(ins_render_frame(*m, &frame, 106, false), 0);
}

TEST(InsRender, RenderedFramesAreServedFromTheList)
{
    auto m = ins_test_model();
    DibImage before, after;
    ASSERT_GT(ins_render_frame(*m, &before, 1, false), 0);
    // A null target still draws the frame into the list, at its own index 7; the frames between
    // are not made, so the count is 2.
    ASSERT_GT(ins_render_frame(*m, nullptr, 7, false), 0);
    EXPECT_EQ(m->frame_list.count, 2);
    EXPECT_EQ(m->frame_list.first, 1);
    EXPECT_EQ(m->frame_list.delay[7], 1);
    // A change not followed by emptying the frames is not seen: frame 1 comes from the list.
    m->settings.indicator_colour = 0x00FF00;
    ASSERT_GT(ins_render_frame(*m, &after, 1, false), 0);
    EXPECT_EQ(after.packed, before.packed);
    ins_frames_clear(*m);
    ASSERT_GT(ins_render_frame(*m, &after, 1, false), 0);
    EXPECT_EQ(ins_count_colour(after, RED), 0);
    EXPECT_GT(ins_count_colour(after, 0x00FF00), 50);
}

TEST(InsRender, QuickRenderShowsFrameOneWithoutBlending)
{
    auto m = ins_test_model();
    // The texts are emptied because their colours are not among the own colours listed below.
    m->settings.scale_text.clear();
    m->settings.static_text.clear();
    DibImage quick, full;
    // Frame 7 is asked for, but a quick render stores nothing in the list, so the count stays 0.
    ASSERT_EQ(ins_render_frame(*m, &quick, 7, true), 105);
    EXPECT_EQ(m->frame_list.count, 0);
    ASSERT_EQ(ins_render_frame(*m, &full, 1, false), 105);
    ASSERT_EQ(quick.width(), full.width());
    ASSERT_EQ(quick.height(), full.height());
    // Every quick pixel is one of the instrument's own colours.
    const InstrumentSettings& s = m->settings;
    const ColorRef own[] = {s.background_colour, s.indicator_colour, s.main_tick_colour,
                            s.sub_tick_colour,   s.main_ring,        s.sub_ring,
                            s.rp_colour};
    // Counts the pixels whose colour is not found in own; a single blended edge pixel would make
    // it nonzero.
    long foreign = 0;
    for (int y = 0; y < quick.height(); ++y)
        for (int x = 0; x < quick.width(); ++x)
            foreign +=
                std::find(std::begin(own), std::end(own), dib_pixel(quick, x, y)) == std::end(own);
    EXPECT_EQ(foreign, 0);
    EXPECT_GT(ins_count_colour(quick, RED), 50);
}

TEST(InsRender, BordersAddOrCutTheImage)
{
    auto m = ins_test_model();
    ASSERT_TRUE(ins_measure(*m));
    const InsGeometry plain = m->geo;
    // Positive borders add pixels and negative ones cut them: the width changes by 10 - 5, the
    // height by 7 - 3. Only left and top move the rotation point, since coordinates count from the
    // upper left corner.
    m->settings.border_left = 10;
    m->settings.border_bottom = 7;
    m->settings.border_right = -5;
    m->settings.border_top = -3;
    ASSERT_TRUE(ins_measure(*m));
    EXPECT_EQ(m->geo.w, plain.w + 10 - 5);
    EXPECT_EQ(m->geo.h, plain.h + 7 - 3);
    EXPECT_EQ(m->geo.rp_x, plain.rp_x + 10);
    EXPECT_EQ(m->geo.rp_y, plain.rp_y - 3);
    DibImage frame;
    ASSERT_GT(ins_render_frame(*m, &frame, 0, false), 0);
    for (int y = 0; y < frame.height(); ++y)  // the added left border is background
        EXPECT_EQ(dib_pixel(frame, 3, y), WHITE) << y;
}

TEST(InsRender, NegativeIndicatorEndWidensTheImage)
{
    auto m = ins_test_model();
    ASSERT_TRUE(ins_measure(*m));
    const int h = m->geo.h;
    // With a sweep from 150 to 30 degrees the indicator points upwards, so a negative end length
    // reaches below the rotation point and needs rows there.
    m->settings.length_end = -60;
    ASSERT_TRUE(ins_measure(*m));
    EXPECT_GT(m->geo.h, h);
    EXPECT_GE(m->geo.h - m->geo.rp_y, 55);
}

TEST(InsRender, RearPieAboveASmallerMiddleCircleIsARingSector)
{
    auto m = ins_test_model();
    InstrumentSettings& s = m->settings;
    s.scale_text.clear();
    s.static_text.clear();
    s.main_segments = 0;
    s.rp_size = 0;
    s.aa_background = 0;
    // The green circle of radius 50 covers the inner part of the red pie, leaving red from 50 to
    // 90. Blending is off above, so exact colours can be compared.
    s.circle_size = {90, 50, 0};
    s.circle_colour = {0x0000FF | INS_PIE, 0x00FF00, 0};
    DibImage frame;
    ASSERT_GT(ins_render_frame(*m, &frame, 0, false), 0);
    const int x = m->geo.rp_x, y = m->geo.rp_y;
    EXPECT_EQ(dib_pixel(frame, x, y - 70), 0x0000FFu);   // in the sweep, between the radii
    EXPECT_EQ(dib_pixel(frame, x, y - 30), 0x00FF00u);   // the middle circle
    // The offset (-69, -12) is about 70 pixels out, within the pie's radius, so only its angle can
    // exclude it.
    EXPECT_EQ(dib_pixel(frame, x - 69, y - 12), WHITE);  // outside the sweep (170 degrees)
}

TEST(InsRender, SettingsTooLargeToDrawAreRefused)
{
    for (int32_t length : {100000, INT32_MAX, INT32_MIN}) {
        auto m = ins_test_model();
        m->settings.length_begin = length;
        // The 2 x 2 target keeps its width, which shows that a refused render does not replace the
        // caller's picture.
        DibImage target = ins_test_picture(2, 2, RED);
        EXPECT_EQ(ins_render_frame(*m, &target, 1, false), 0) << length;
        EXPECT_EQ(ins_render_frame(*m, &target, 1, true), 0) << length;
        EXPECT_EQ(target.width(), 2);
    }
    // Counts and widths beyond the dialog's ranges come only from damaged files.
    const struct {
        int32_t InstrumentSettings::*field;
        int32_t value;
    } refused[] = {{&InstrumentSettings::main_segments, 37},
                   {&InstrumentSettings::sub_segments, 1 << 30},
                   {&InstrumentSettings::width_begin, INT32_MAX},
                   {&InstrumentSettings::sub_width, INT32_MIN}};
    for (const auto& r : refused) {
        auto m = ins_test_model();
        m->settings.*r.field = r.value;
        EXPECT_EQ(ins_render_frame(*m, nullptr, 0, false), 0) << r.value;
    }
}

TEST(InsRender, HugeCirclesCoverTheImage)
{
    auto m = ins_test_model();
    m->settings.scale_text.clear();
    m->settings.static_text.clear();
    m->settings.main_segments = 0;
    m->settings.circle_size = {INT32_MAX, 0, 0};
    m->settings.circle_colour[INS_CIRCLE_REAR] = 0x00FF00 | INS_PIE;
    m->settings.aa_background = 0;
    m->settings.rp_size = INT32_MAX;
    DibImage frame;
    ASSERT_GT(ins_render_frame(*m, &frame, 0, false), 0);
    // The probe is straight above the rotation point, at 90 degrees, and so inside the sweep.
    EXPECT_EQ(dib_pixel(frame, m->geo.rp_x, 0), 0u);  // the disk of the rotation point
    m->settings.rp_size = 0;
    // Without this, frame 0 would come from the list and still show the disk.
    ins_frames_clear(*m);
    ASSERT_GT(ins_render_frame(*m, &frame, 0, false), 0);
    EXPECT_EQ(dib_pixel(frame, m->geo.rp_x, 0), 0x00FF00u);  // the pie over the sweep
}

TEST(InsRender, FrameListTakesTheTransparentColour)
{
    auto m = ins_test_model();
    // The flag bit marks the colour as in use; the list receives a switch and the bare colour
    // without the flag.
    m->settings.transparent = 0x123456 | INS_TRANSPARENT_USED;
    ASSERT_GT(ins_render_frame(*m, nullptr, 0, false), 0);
    EXPECT_EQ(m->frame_list.transparent, 1);
    EXPECT_EQ(colorref_of(m->frame_list.key), 0x123456u);
}

}  // namespace
