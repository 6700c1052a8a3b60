// Writes behind a queue: a write is given the line time of the bytes queued ahead of it at
// the port's rate before its own limit, so that a long send at a low rate, handed to a port
// that gives room back in steps of a kilobyte or more (a pseudo-terminal, a USB adapter with
// large transfers), is never ended early; a line that stops carrying still times out.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"

using ::testing::IsEmpty;

namespace {

using Clock = std::chrono::steady_clock;

long ms_since(Clock::time_point t)
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// A line whose far end takes nothing: the port takes what it holds at once, and the write
// that finds no room waits the line time of those bytes at the rate, then its own limit, and
// ends HELD. The whole send cannot end before the line could have carried what went.
TEST(ComQueue, AWriteBehindAFullQueueWaitsItsLineTimeThenTimesOut)
{
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.handshake = 0;
    pc.block_size = 64;
    pc.com.write_timeout_ms = 100;
    ASSERT_TRUE(com_open(pc, 3, 115200)) << com_last_error(pc);
    const Bytes lots(size_t(1) << 20, 'q');
    const Clock::time_point before = Clock::now();
    const long sent = com_send(pc, lots.data(), lots.size());
    const long took = ms_since(before);
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, long(lots.size()));
    EXPECT_EQ(pc.last, LinkError::HELD) << pc.error;
    EXPECT_GE(took, com_line_ms(pc, sent));
    pty.close_master();
    FakeClock quick;
    com_close(pc);
}

// An upload of more than the port holds to a module that takes it at 1200 baud, raw in the
// port's blocks and in small-protocol frames written without waiting for their acknowledge:
// every write that waits for room is given the line time of what is ahead of it, and the send
// hands every byte over, each once. (The module takes the rest after the test: the bytes past what
// the port holds are what matters, and waiting for the rest would only add minutes.)
TEST(LowRateSend, AnUploadBeyondWhatThePortHoldsGoesWhole)
{
    constexpr int RATE = 1200;
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        PtyPair pty;
        PtyTempDir dir;
        PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
        pc.handshake = 0;
        pc.block_size = 64;
        pc.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
        ASSERT_TRUE(com_open(pc, 3, RATE)) << com_last_error(pc);
        // A little more than the port holds: room comes back in steps of a kilobyte or more,
        // many seconds of line each at this rate.
        const size_t write_size = small ? 255 + 3 : 64;
        const size_t holds = pty_capacity(write_size);
        ASSERT_GT(holds, 0u);
        const Bytes upload = fake_upload_beyond(holds + 1536);
        FakeEepromConfig cfg;
        cfg.rate = RATE;
        cfg.pace_baud = RATE;
        cfg.small = small;
        FakeEeprom module(pty, cfg);
        ModuleLink ml{.pc = &pc};
        const PacedSendOptions paced{
            .chunk = small ? 255 : 0, .room = PacedRoom::NONE, .ack_wait = 0};
        EXPECT_EQ(module_link_send_paced(ml, upload, paced), long(upload.size()));
        EXPECT_EQ(ml.last, LinkError::NONE) << pc.error;
        // Every byte handed over once: no frame was cut short by its time-out and sent again.
        const size_t frames = small ? (upload.size() + 254) / 255 : 0;
        EXPECT_EQ(pc.written, upload.size() + 3 * frames);
        // The module takes what came (a send that found room at once may end before it has).
        EXPECT_TRUE(eventually([&] { return module.heard() > 0; }));
        module.stop();
        EXPECT_THAT(module.failures(), IsEmpty());
        pty.close_master();
        FakeClock quick;
        com_close(pc);
    }
}

}  // namespace
