/*
 * Checks the number work behind an instrument picture: rounding, turning the settings' angles into
 * mathematical degrees, counting frames, placing a frame's angle and choosing paste weights. The
 * values chain: an angle pair gives the sweep, the sweep with length, resolution and segments
 * gives the frame count, and count and sweep give the angle of one frame. Each step is fed
 * constants here, so a wrong step fails on its own.
 */
#include <gtest/gtest.h>

#include "gaugemaker/core/ins_geometry.h"
#include "instrument/ins_settings.h"

namespace {

TEST(InsGeometry, RoundingTiesGoToEven)
{
    const struct {
        double v;
        int n;
    } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.49, 0}, {-0.51, -1}, {7.0, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ins_nint(c.v), c.n) << c.v;
}

TEST(InsGeometry, SettingsAnglesBecomeMathematicalDegrees)
{
    // The result is 90 minus the setting, brought into 0 to 359: 180 gives -90, hence 270, the
    // same as -180.
    const struct {
        int a, t;
    } cases[] = {{-60, 150}, {60, 30}, {0, 90}, {90, 0}, {180, 270}, {-180, 270}, {17, 73}};
    for (const auto& c : cases)
        EXPECT_EQ(ins_math_angle(c.a), c.t) << c.a;
    // A sweep is begin minus end modulo 360, so 30 - 150 = -120 gives 240, but equal angles mean a
    // full circle and not zero.
    EXPECT_EQ(ins_sweep(150, 30), 120);
    EXPECT_EQ(ins_sweep(30, 150), 240);
    EXPECT_EQ(ins_sweep(270, 270), 360);
}

TEST(InsGeometry, FrameCounts)
{
    struct Case {
        const char* what;
        int length_begin, sweep, resolution, main, sub, frames;
    };
    // L is the arc travelled at the begin length: 2 * pi * 100 * 120 / 360 = 209. High gives 209 /
    // 2 + 1 = 105 frames. The product of the segments is capped at 254 too, so 36 * 36 gives 255.
    const Case cases[] = {
        {"defaults: L 209, High", 100, 120, 2, 6, 5, 105},
        {"full circle at 200, Highest: L capped at 254", 200, 360, 3, 6, 5, 255},
        {"full circle at 200, High", 200, 360, 2, 6, 5, 128},
        {"SubScale 36 x 36 is capped", 100, 120, 1, 36, 36, 255},
        {"SubScale 6 x 5", 100, 120, 1, 6, 5, 31},
        {"MainScale 6", 100, 120, 0, 6, 5, 7},
        {"MainScale without scale, L below 8", 3, 120, 0, 0, 5, 1},
        {"SubScale without scale: L / 4", 100, 120, 1, 0, 5, 53},
        {"negative length from a damaged file", -100, 120, 3, 6, 5, 1},
    };
    for (const Case& c : cases) {
        InstrumentSettings s = ins_settings_defaults();
        s.length_begin = c.length_begin;
        s.resolution = c.resolution;
        s.main_segments = c.main;
        s.sub_segments = c.sub;
        EXPECT_EQ(ins_frame_count(s, c.sweep), c.frames) << c.what;
    }
}

TEST(InsGeometry, FrameAnglesRunOverTheSweepInTheIndicatorsDirection)
{
    InstrumentSettings s = ins_settings_defaults();
    InsGeometry g;
    g.begin_deg = 150;
    g.end_deg = 30;
    g.sweep = 120;
    g.frames = 5;
    // Five frames make four steps over 120 degrees, so each frame is 30 degrees on.
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 1), 150);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 2), 120);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 5), 30);
    s.counter_clockwise = 1;
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 1), 30);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 5), 150);
    // Across 0 degrees both ways.
    g.begin_deg = 30;
    g.end_deg = 300;
    g.sweep = 90;
    g.frames = 4;
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 2), 330);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 3), 0);
    s.counter_clockwise = 0;
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 2), 0);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 3), 330);
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 4), 300);
    // A single frame stands at the start.
    g.frames = 1;
    EXPECT_DOUBLE_EQ(ins_frame_angle(s, g, 1), 30);
}

TEST(InsGeometry, AntialiasWeights)
{
    const PasteWeights expected[] = {{0, 0, 0, 0}, {6, 3, 6, 3}, {9, 5, 9, 5}, {12, 8, 12, 8}};
    for (int level = 0; level < 4; ++level) {
        // Ones, so that level 0 is seen to write its zeros.
        PasteWeights w{1, 1, 1, 1};
        ins_antialias_weights(level, w);
        EXPECT_EQ(w, expected[level]);
    }
    // Levels outside 0 to 3 must leave the weights untouched.
    PasteWeights w{1, 2, 3, 4};
    ins_antialias_weights(4, w);
    ins_antialias_weights(-1, w);
    EXPECT_EQ(w, (PasteWeights{1, 2, 3, 4}));
}

}  // namespace
