// The port's exchanges driven directly (no reader thread) against a module on a pty.
#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "seriallink/proto_frame.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

using Turn = SmallModule::Turn;

// Each frame ends in the low byte of the sum of all bytes before it: here 0x12 + 0x01 + 0x53 =
// 0x66. 'S' asks for the module's output, 'R' for the last answer once more.
const Bytes REQ_S = hex("12 01 53 66");
const Bytes REQ_R = hex("12 01 52 65");
const Bytes REQ_P = hex("12 01 50 63");

class PortFrames : public ::testing::Test {
protected:
    // The pair and the directory are declared before the port, so the port is destroyed first,
    // while its device still exists.
    PtyPair pty;
    PtyTempDir dir;
    Port port{port_options_on_pty(pty, dir, false)};

    void SetUp() override { ASSERT_TRUE(port.Open(3, 115200)) << port.LastError(); }

    // Empties the ring: the unread count is passed as the limit, so bytes taken by one call don't
    // show up in the next.
    Bytes take_all()
    {
        std::vector<uint8_t> log;
        port.TakeReceived(log, port.RingUnread());
        return log;
    }
};

TEST_F(PortFrames, OnePollCycleOnTheWire)
{
    SmallModule module(pty);
    module.queue_output(text_bytes("ABC"));
    EXPECT_EQ(port.Poll(), 3);
    // True marks the port's turn. The module's 06 acknowledges the request, and its data frame
    // follows in the same turn: 11, length 3, "ABC", then the sum 0x11 + 0x03 + 0x41 + 0x42 + 0x43
    // = 0xDA.
    EXPECT_THAT(module.transcript(),
                ElementsAre(Turn{true, REQ_S}, Turn{false, hex("06 11 03 41 42 43 DA")}));
    EXPECT_EQ(take_all(), text_bytes("ABC"));

    // An empty send buffer: a data frame of length 0, nothing announced.
    EXPECT_EQ(port.Poll(), 0);
    EXPECT_EQ(module.transcript().back(), (Turn{false, hex("06 11 00 11")}));
    EXPECT_EQ(port.RingUnread(), 0);
    EXPECT_THAT(module.failures(), IsEmpty());
}

TEST_F(PortFrames, DataFrameIsAcknowledged)
{
    SmallModule module(pty);
    const Bytes abc = text_bytes("ABC");
    EXPECT_TRUE(port.Send(3, abc.data()));
    // Here the data goes the other way, so the module's whole answer is the bare acknowledge 06.
    EXPECT_THAT(module.transcript(),
                ElementsAre(Turn{true, hex("11 03 41 42 43 DA")}, Turn{false, hex("06")}));
    EXPECT_EQ(module.data(), abc);
}

TEST_F(PortFrames, EveryAttemptRefusedOrUnansweredFails)
{
    SharedFakeClock clock;  // 10 unanswered waits of 50 ticks pass without real waiting
    for (bool silent : {false, true}) {
        // A new module for each pass starts the frame counts at zero; -1 makes it refuse or ignore
        // frames without limit.
        SmallModule module(pty);
        if (silent)
            module.ignore_frames(-1);
        else
            module.nak_frames(-1);
        const Bytes abc = text_bytes("ABC");
        EXPECT_FALSE(port.Send(3, abc.data())) << silent;
        // A second send marks the end of the first on the line: once the module has read
        // all of its attempts, it has read every attempt of the first.
        const uint8_t z = 'Z';
        EXPECT_FALSE(port.Send(1, &z)) << silent;
        ASSERT_TRUE(module.wait_until(
            [&] { return module.frames_seen(hex("11 01 5A 6C")) == PORT_RETRIES; }));
        EXPECT_EQ(module.frames_seen(hex("11 03 41 42 43 DA")), PORT_RETRIES) << silent;
        // Two sends of PORT_RETRIES attempts each and nothing else: a failed send puts no further
        // frame on the line.
        EXPECT_EQ(module.frames_total(), 2 * PORT_RETRIES) << silent;
        EXPECT_THAT(module.data(), IsEmpty());
    }
}

TEST_F(PortFrames, BadSumIsRefusedAndTheRepeatFetchesTheAnswer)
{
    SmallModule module(pty);
    module.queue_output(text_bytes("HELLO"));
    module.corrupt_answers(1);
    EXPECT_EQ(port.Poll(), 5);
    // The buffer is asked for only once. The broken answer is fetched again with 'R', so the five
    // bytes are neither lost nor stored twice.
    EXPECT_EQ(module.frames_seen(REQ_S), 1);
    EXPECT_EQ(module.frames_seen(REQ_R), 1);
    EXPECT_EQ(take_all(), text_bytes("HELLO"));
}

TEST_F(PortFrames, BrokenAnswersAreRepeatedAndAFailedCycleStoresNothing)
{
    SmallModule module(pty);
    module.queue_output(text_bytes("XY"));
    module.corrupt_answers(-1);  // every answer broken
    EXPECT_EQ(port.Poll(), -1);
    EXPECT_EQ(module.frames_seen(REQ_S), 1);
    // The first answer and each repeat fail the sum; after PORT_RETRIES repeats the poll gives up
    // with -1, and none of the broken bytes are in the ring.
    EXPECT_EQ(module.frames_seen(REQ_R), PORT_RETRIES);
    EXPECT_EQ(port.RingUnread(), 0);
}

TEST_F(PortFrames, CommandAnswerToTheBufferRequestNeverReachesTheRing)
{
    SmallModule module(pty);
    module.queue_output(text_bytes("QV"));
    // The answer comes under the command code instead of the data code, so its bytes must not pass
    // for output. The next poll works normally and brings "ok" alone, without a leftover "QV".
    module.answer_send_request_as(SP_DC2);
    EXPECT_EQ(port.Poll(), -1);
    EXPECT_EQ(port.RingUnread(), 0);
    module.queue_output(text_bytes("ok"));
    EXPECT_EQ(port.Poll(), 2);
    EXPECT_EQ(take_all(), text_bytes("ok"));
}

TEST_F(PortFrames, FullRingLeavesTheModuleItsOutput)
{
    // Small protocol: no buffer request while a whole answer would not fit.
    SmallModule module(pty);
    const Bytes out = pattern_bytes(PORT_RING_SIZE + 300);
    module.queue_output(out);
    // The output exceeds the ring by 300 bytes, so this loop ends for lack of room, not of output:
    // the free space has dropped below SP_SMALL_MAX but not to zero.
    while (port.Poll() > 0) {
    }
    EXPECT_GT(port.RingFree(), 0);
    EXPECT_LT(port.RingFree(), SP_SMALL_MAX);
    // Poll also returns 0 when the module has nothing to send; the unchanged request count shows
    // that this time it did not ask at all.
    int asked = module.frames_seen(REQ_S);
    EXPECT_EQ(port.Poll(), 0);
    EXPECT_EQ(module.frames_seen(REQ_S), asked);
    // Once the window has taken bytes the rest comes, nothing lost.
    Bytes got = take_all();
    while (port.Poll() > 0) {
        Bytes more = take_all();
        got.insert(got.end(), more.begin(), more.end());
    }
    EXPECT_EQ(got, out);
}

TEST_F(PortFrames, RawPollReadsOnlyWhatTheRingTakes)
{
    port.SetSmallProtocol(false);
    SmallModule module(pty, true);
    const Bytes out = pattern_bytes(PORT_RING_SIZE + 100);
    module.queue_output(out);
    int stored = 0;
    // The bytes arrive piecemeal, so polling goes on until the ring is full and the 100 surplus
    // bytes wait at the port. Only positive results are added, since a poll that stores nothing
    // may return -1.
    ASSERT_TRUE(module.wait_until([&] {
        int got = port.Poll();
        if (got > 0)
            stored += got;
        return stored == PORT_RING_SIZE && port.InQueue() == 100;
    }));
    EXPECT_EQ(port.RingFree(), 0);
    EXPECT_EQ(port.Poll(), -1);  // full: nothing read, nothing dropped
    EXPECT_EQ(port.InQueue(), 100);
    std::vector<uint8_t> log;
    // Taking 5000 makes room for the 100 waiting bytes. The last take asks for far more than is
    // there and gets what is unread; both takes append to the same log, which must equal the
    // output in order.
    EXPECT_EQ(port.TakeReceived(log, 5000), 5000);
    EXPECT_EQ(port.Poll(), 100);
    EXPECT_EQ(port.TakeReceived(log, 1 << 20), PORT_RING_SIZE - 5000 + 100);  // clamped
    EXPECT_EQ(log, out);
}

TEST_F(PortFrames, OpeningIsExclusiveAndAFailedOpenLeavesTheDeviceFree)
{
    Port second(port_options_on_pty(pty, dir, false));
    EXPECT_FALSE(second.Open(3, 115200));
    EXPECT_THAT(second.LastError(), ::testing::HasSubstr("COM3"));
    EXPECT_FALSE(second.IsOpen());

    port.Close();
    // The failed open has to release the device again, or the second port's open below would be
    // refused just as its first one was.
    EXPECT_FALSE(port.Open(3, 12345));  // a rate the line cannot take
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(second.Open(3, 9600)) << second.LastError();
    EXPECT_EQ(pty.baud(), 9600);
    EXPECT_FALSE(port.Open(4, 9600));  // no device behind COM4
    EXPECT_THAT(port.LastError(), ::testing::HasSubstr("COM4"));
}

TEST_F(PortFrames, RateListAndRateChange)
{
    std::vector<std::string> bauds;
    Port::ListBauds(bauds);
    EXPECT_THAT(bauds, ElementsAre("1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                   "115200", "230400", "460800", "921600"));
    port.SetBaud(921600);
    // The pair reports the rate set on the line itself, the port the rate it holds; a change while
    // open must reach both.
    EXPECT_EQ(pty.baud(), 921600);
    EXPECT_EQ(port.Baud(), 921600);
}

}  // namespace
