/*
 * Steps timer_tick by hand and checks the beep countdown and the blink phase against the display's
 * timer fields.
 */
#include <gtest/gtest.h>

#include "disp_recorder.h"
#include "engine/display/disp_timer.h"

namespace {

TEST(DispTimer, BeepAndBlinkTimers)
{
    DispFixture f;
    disp_beep(f.d, 0);
    EXPECT_TRUE(f.rec.beeps.empty());
    disp_beep(f.d, 3);
    EXPECT_EQ(std::vector<int>{3}, f.rec.beeps);
    for (int i = 0; i < 3; ++i)
        timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.beep);
    timer_blink_period(f.d, 18);  // 18 AND 15 = 2
    EXPECT_EQ(2, f.d.timers.blink_period);
    // Period 2 flips the phase on every second tick: it is 1 after two ticks and back at 0 after
    // four.
    timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    timer_tick(f.d);
    EXPECT_EQ(1, f.d.timers.blink_phase);
    EXPECT_EQ(1, disp_blink_phase(f.d));
    timer_tick(f.d);
    timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    // Period 0 stops the blinking, so five more ticks leave the phase at 0.
    timer_blink_period(f.d, 0);
    for (int i = 0; i < 5; ++i)
        timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    EXPECT_EQ(0, disp_blink_phase(f.d));
}

}  // namespace
