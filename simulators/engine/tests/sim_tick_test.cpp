// The tick's plan: the ticks left until one that changes something, ticks run in a batch as
// they run one by one, and the firmware's word to the program when its work changed the plan.
#include <gtest/gtest.h>

#include "sim_harness.h"
#include "engine/display/termwin.h"
#include "engine/sim_tick.h"

namespace {

// A Zolt436-D whose normal macros 10..12 each answer their number, with its terminal cursor
// switched off (nothing counts then).
struct TickHarness : SimHarness {
    TickHarness() : SimHarness(SIM_ZOLT436_D, 0, false)
    {
        uint32_t free = 12000;
        for (uint8_t n = 10; n <= 12; ++n)
            free = put_macro(m(), m().model.tables.normal, n, esc("SB", {1, n}), free);
        start();
        run(esc("TC", {0}));
    }
    Bytes ticks(int n)
    {
        sim_ticks(m(), n);
        idle();
        return replies();
    }
};

}  // namespace

TEST(TickPlan, OnlyRunningCountdownsAskForTicks)
{
    TickHarness h;
    EXPECT_EQ(0, sim_tick_due(h.m()));
    // A process every 5 ticks: due in 5, and again 5 after each run.
    h.run(esc("MD", {1, 2, 10, 12, 5}));
    EXPECT_EQ(5, sim_tick_due(h.m()));
    EXPECT_TRUE(h.ticks(4).empty());
    EXPECT_EQ(1, sim_tick_due(h.m()));
    EXPECT_EQ(h.ticks(1), Bytes{10});
    EXPECT_EQ(5, sim_tick_due(h.m()));
    // Batches within the plan act as single ticks.
    EXPECT_TRUE(h.ticks(2).empty());
    EXPECT_EQ(h.ticks(3), Bytes{11});
    h.run(esc("MZ", {1, 0}));
    EXPECT_EQ(0, sim_tick_due(h.m()));
    // The blink plane's period (over an area that blinks), the terminal cursor and the
    // backlight's time count too.
    h.run(cat({esc("QZ", {3}), esc("QI", {10, 10, 20, 20})}));
    EXPECT_EQ(3, sim_tick_due(h.m()));
    h.run(esc("QZ", {0}));
    h.run(esc("TC", {1}));
    EXPECT_GE(sim_tick_due(h.m()), 1);
    EXPECT_LE(sim_tick_due(h.m()), int(TERMWIN_BLINK_TICKS));
    h.run(cat({esc("TC", {0}), esc("YL", {40})}));
    EXPECT_EQ(40, sim_tick_due(h.m()));
}

TEST(TickPlan, TheBlinkPhaseAsksForTicksOnlyWhileItShows)
{
    // The two pictures of the Zolt436-D (picture and blink plane) and of the LOM450-E
    // (graphics, and graphics inverted by the blink plane): a blink period over drawing that
    // keeps them alike asks for no tick; an area blinking inversely ('QI') asks for the
    // period's ticks; its end ('QL') for none again.
    const struct {
        SimModelId id;
        Bytes rect;  // 10, 10 to 20, 20 as the model's coordinates
    } cases[] = {
        {SIM_ZOLT436_D, {10, 10, 20, 20}},
        {SIM_LOM450_E, {10, 0, 10, 0, 20, 0, 20, 0}},
    };
    for (const auto& c : cases) {
        SimHarness h(c.id);
        SCOPED_TRACE(h.m().model.name);
        h.run(cat({esc("TC", {0}), esc("QZ", {4}), esc("RS", c.rect), esc("GD", c.rect)}));
        EXPECT_EQ(0, sim_tick_due(h.m()));
        h.run(esc("QI", c.rect));
        EXPECT_EQ(4, sim_tick_due(h.m()));
        h.run(esc("QL", c.rect));
        EXPECT_EQ(0, sim_tick_due(h.m()));
    }
}

TEST(TickPlan, TheFirmwareTellsWhenItsWorkChangesThePlan)
{
    TickHarness h;
    SimModule& m = h.m();
    m.tick_plan.used = true;
    m.tick_plan.last = sim_tick_now();
    m.tick_plan.next = SIM_TICK_NONE;
    const int before = h.observer.settled;
    h.run(esc("MD", {1, 2, 10, 12, 5}));  // commands ran
    EXPECT_GT(h.observer.settled, before);
    // The terminal cursor blinks again after a tick without a command: its countdown starts
    // anew, which is told while the plan has a later tick (or none).
    h.run(esc("MZ", {1, 0}));
    h.run(esc("TC", {1}));
    m.tick_plan.next = m.tick_plan.last + int64_t(1000) * SIM_TICK_MS * 1000000;
    const int quiet = h.observer.settled;
    h.ticks(sim_tick_due(m));
    EXPECT_GT(h.observer.settled, quiet);
    // A plan that ticks sooner hears nothing of it.
    m.tick_plan.next = m.tick_plan.last.load();
    const int told = h.observer.settled;
    h.ticks(sim_tick_due(m));
    EXPECT_EQ(told, h.observer.settled);
}
