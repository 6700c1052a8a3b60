// The Zolt436-D's demonstration stream: it programs the empty image, restarts the module
// and the power-on macro draws the start screen with the first step of its sequence.
#include <gtest/gtest.h>

#include "disp_golden.h"
#include "sim_harness.h"
#include "engine/fw_thread.h"
#include "engine/sim_demo.h"

namespace {

TEST(Demo, TheZolt436DDemoDrawsItsStartScreen)
{
    SimHarness h(SIM_ZOLT436_D);
    sim_demo_start(h.m());
    h.idle();
    EXPECT_TRUE(h.m().flash.changed);
    EXPECT_TRUE(h.replies().empty());
    std::lock_guard lk(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, "zolt436_demo"));
}

// Each step of the sequence clears the boxes and the word of the step before it.
TEST(Demo, EachStepClearsTheAreaItWritesIn)
{
    SimHarness h(SIM_ZOLT436_D);
    sim_demo_start(h.m());
    h.idle();
    // The firmware's idle pass runs after each tick, as on the module: the terminal cursor
    // blinks in that pass, so ticks that pile up before it would leave the cursor in another
    // phase.
    for (int step = 2; step <= 3; ++step)
        for (int i = 0; i < 10; ++i) {  // the sequence's delay
            sim_tick(h.m());
            h.idle();
        }
    std::lock_guard lk(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, "zolt436_demo_third_step"));
}

}  // namespace
