/*
 * Calls the port, beep and timer functions on a display fixture directly and checks the state they
 * leave along with what the recorder received.
 */
#include <gtest/gtest.h>

#include "disp_recorder.h"
#include "simengine/ioport.h"

namespace {

TEST(Ioport, WriteBitsTable)
{
    // Steps build on each other from 0xFF. n = 0 or 16 writes the whole byte; otherwise 1 sets and
    // 2 inverts one bit, 9 meaning bit 0 again: 0x54 becomes 0x55.
    struct Step {
        int n, b;
        uint8_t expected;
    } steps[] = {
        {0, 0x55, 0x55}, {1, 2, 0x54}, {9, 1, 0x55},  {8, 1, 0xD5},
        {8, 2, 0x55},    {3, 3, 0x55}, {16, 0, 0x00},
    };
    DispFixture f;
    EXPECT_EQ(0xFF, f.d.port.output);
    for (const Step& s : steps) {
        ioport_write_bits(f.d, s.n, s.b);
        EXPECT_EQ(s.expected, f.d.port.output) << s.n << " " << s.b;
    }
    // Steps that leave the value alone, such as {3, 3}, are reported too.
    EXPECT_EQ(std::size(steps), f.rec.ports.size());
}

TEST(Ioport, BeepAndBlinkTimers)
{
    DispFixture f;
    ioport_beep(f.d, 0);
    EXPECT_TRUE(f.rec.beeps.empty());
    ioport_beep(f.d, 3);
    EXPECT_EQ(std::vector<int>{3}, f.rec.beeps);
    for (int i = 0; i < 3; ++i)
        timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.beep);
    timer_blink_period(f.d, 18);  // 18 AND 15 = 2
    EXPECT_EQ(2, f.d.timers.blink_period);
    // A period of 2 flips the phase on every second tick.
    timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    timer_tick(f.d);
    EXPECT_EQ(1, f.d.timers.blink_phase);
    EXPECT_EQ(1, disp_blink_phase(f.d));
    timer_tick(f.d);
    timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    timer_blink_period(f.d, 0);
    for (int i = 0; i < 5; ++i)
        timer_tick(f.d);
    EXPECT_EQ(0, f.d.timers.blink_phase);
    EXPECT_EQ(0, disp_blink_phase(f.d));
}

}  // namespace
