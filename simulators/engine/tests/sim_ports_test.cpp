// The ports and the backlight as the engine keeps them: 'YW' on the output byte, the matrix
// keys of the keyboard panel, the backlight commands and the custom dialog's brightness.
#include <gtest/gtest.h>

#include "eventually.h"
#include "sim_harness.h"
#include "engine/display/touch_area.h"
#include "engine/fw_thread.h"
#include "engine/sim_ports.h"

namespace {

TEST(SimPorts, WriteBitsTable)
{
    struct Step {
        int n, b;
        uint8_t expected;
    } steps[] = {
        {0, 0x55, 0x55}, {1, 2, 0x54}, {9, 1, 0x55},  {8, 1, 0xD5},
        {8, 2, 0x55},    {3, 3, 0x55}, {16, 0, 0x00},
    };
    auto m = sim_create(SIM_ZOLT436_D);
    EXPECT_EQ(0xFF, sim_port_output(*m));
    for (const Step& s : steps) {
        sim_port_write_bits(*m, s.n, s.b);
        EXPECT_EQ(s.expected, sim_port_output(*m)) << s.n << " " << s.b;
    }
    // Lines outside the output mask keep their level.
    m->ports.output_mask = 0x1F;
    sim_port_write_bits(*m, 0, 0xFF);
    EXPECT_EQ(0x1F, sim_port_output(*m));
    sim_port_write_bits(*m, 8, 1);
    EXPECT_EQ(0x1F, sim_port_output(*m));
}

TEST(SimPorts, MatrixKeysKeepTheNewestSixteen)
{
    auto m = sim_create(SIM_LOM450_E);
    uint8_t code = 0;
    EXPECT_FALSE(sim_matrix_key_take(*m, code));
    for (int i = 1; i <= 18; ++i)
        sim_matrix_key_push(*m, uint8_t(i));
    std::vector<int> taken;
    while (sim_matrix_key_take(*m, code))
        taken.push_back(code);
    ASSERT_EQ(16u, taken.size());
    EXPECT_EQ(3, taken.front());
    EXPECT_EQ(18, taken.back());
}

// The Zolt436-D's backlight commands on the running module: what the view fades towards
// (target), the brightness 'YL' switches on with (level), a jump without fading, and the
// countdown of 'YL' b. Each step runs after the ones before it.
TEST(SimPorts, BacklightCommandsSetTargetLevelAndCountdown)
{
    struct Step {
        const char* what;
        Bytes stream;
        int ticks;  // 100 ms ticks after the command
        int target, level, jump;
    } steps[] = {
        {"YH 60", esc("YH", {60}), 0, 60, 60, -1},
        {"YL 0 aims at dark", esc("YL", {0}), 0, 0, 60, -1},
        {"YL 1 at the YH brightness", esc("YL", {1}), 0, 60, 60, -1},
        {"YL 5 before its end", esc("YL", {5}), 4, 60, 60, -1},
        {"YL 5 at its end", {}, 1, 0, 60, -1},
        {"YL 3 cancelled by YL 1", cat({esc("YL", {3}), esc("YL", {1})}), 5, 60, 60, -1},
        {"YL 3 cancelled by YH 80", cat({esc("YL", {3}), esc("YH", {80})}), 5, 80, 80, -1},
        {"YH above 100", esc("YH", {150}), 0, 100, 100, -1},
        {"YH 254 dark at once", esc("YH", {254}), 0, 0, 0, 1},
        {"YH 255 full at once", esc("YH", {255}), 0, 100, 100, 99},
    };
    SimHarness h(SIM_ZOLT436_D);
    SimBacklight& b = h.m().backlight;
    EXPECT_EQ(100, b.target.load());
    for (const Step& s : steps) {
        b.jump = -1;
        if (!s.stream.empty())
            h.run(s.stream);
        for (int i = 0; i < s.ticks; ++i)
            sim_tick(h.m());
        EXPECT_EQ(s.target, b.target.load()) << s.what;
        EXPECT_EQ(s.level, b.level.load()) << s.what;
        EXPECT_EQ(s.jump, b.jump.load()) << s.what;
    }
    // The custom dialog's brightness is shown at once and is what 'YL' 1 switches on with.
    sim_backlight_set(h.m(), 40);
    EXPECT_EQ(40, b.jump.load());
    h.run(cat({esc("YL", {0}), esc("YL", {1})}));
    EXPECT_EQ(40, b.target.load());
    // A power-on returns to full brightness without a countdown.
    h.run(cat({esc("YL", {9}), esc("YH", {30})}));
    const uint64_t passes = sim_power_on_count(h.m());
    sim_request_reset(h.m(), RESET_POWER_ON);
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(h.m()) != passes; }));
    h.idle();
    EXPECT_EQ(100, b.target.load());
    EXPECT_EQ(100, b.level.load());
    EXPECT_EQ(0, b.countdown.load());
}

// Beeps sound only while the program's beep setting is on: 'YS' b and a touch press with
// the touch beep on ('AS'), each once; 'YS' 0 never.
TEST(SimPorts, BeepsFollowTheBeepSetting)
{
    SimHarness h(SIM_ZOLT436_D);
    SimModule& m = h.m();
    const Bytes key = cat({esc("AT", {100, 60, 140, 90, 5, 0}), Bytes{0}});
    auto press = [&] {
        touch_publish_sample(m.display.touch, true, 120, 75);
        sim_wake(m);
        h.idle();
        touch_publish_sample(m.display.touch, false, 0, 0);
        sim_wake(m);
        h.idle();
    };
    h.run(cat({key, esc("YS", {3})}));
    press();
    EXPECT_TRUE(h.observer.take_beeps().empty());  // setting off

    m.beep_enabled = true;
    h.run(esc("YS", {3}));
    h.run(esc("YS", {0}));
    EXPECT_EQ(std::vector<int>{3}, h.observer.take_beeps());
    press();
    EXPECT_EQ(1u, h.observer.take_beeps().size());
    h.run(esc("AS", {0}));
    press();
    EXPECT_TRUE(h.observer.take_beeps().empty());  // touch beep off
}

}  // namespace
