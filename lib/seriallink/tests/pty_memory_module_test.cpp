// The memory-module fixture hears the line as a real one carries it: each byte at the rate it
// was sent with, however late the module takes it.
#include "support/pty_memory_module.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "seriallink/com_link.h"

namespace {

// A data frame at 9600, then the line switched and one at 115200, while the module is still
// starting up: it takes both only after the switch, and acknowledges the one sent at its own
// rate, the other being noise to it.
TEST(MemoryModuleLine, TakesOnlyTheFrameSentAtItsRateHoweverLateItReadsIt)
{
    const struct {
        int rate;      // the module's
        size_t heard;  // the length of the frame it takes
    } cases[] = {{9600, 1}, {115200, 2}};
    for (const auto& c : cases) {
        PtyPair pty;
        PtyTempDir dir;
        PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
        pc.handshake = 0;
        FakeEepromConfig cfg;
        cfg.small = true;
        cfg.rate = c.rate;
        cfg.wake_ms = 300;
        FakeEeprom module(pty, cfg);
        ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
        const Bytes slow = plain_small_frame(0x11, {'A'});
        const Bytes fast = plain_small_frame(0x11, {'B', 'B'});
        EXPECT_EQ(com_send(pc, slow.data(), slow.size()), long(slow.size()));
        ASSERT_TRUE(com_set_baud(pc, 115200));
        EXPECT_EQ(com_send(pc, fast.data(), fast.size()), long(fast.size()));
        EXPECT_EQ(com_read_byte(pc, 500), 0x06) << c.rate;
        module.stop();
        EXPECT_EQ(module.frame_sizes(), std::vector<size_t>{c.heard}) << c.rate;
        FakeClock quick;
        com_close(pc);
    }
}

}  // namespace
