// Queued sending: jobs run directly on the test thread (no reader thread).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "seriallink/proto_frame.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

const Bytes REQ_P = hex("12 01 50 63");

class PortQueue : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    Port port{port_options_on_pty(pty, dir, false)};

    void SetUp() override { ASSERT_TRUE(port.Open(3, 115200)) << port.LastError(); }

    uint64_t queue(const Bytes& b) { return port.QueueSend(b.data(), b.size()); }
};

TEST_F(PortQueue, PacketSizeComesFromTheModule)
{
    enum Answer { GOOD, DAMAGED, NONE };
    struct Case {
        size_t bytes;
        uint8_t module_packet;  // first byte of the module's 'P' answer
        std::vector<size_t> packets;
        bool asks;
        Answer answer = GOOD;
    };
    const Case cases[] = {
        {64, 32, {64}, false},  // 64 fit one packet: no question
        {65, 64, {64, 1}, true},
        {70, 32, {32, 32, 6}, true},
        {70, 0, {64, 6}, true},  // a size of 0 would never finish: keep 64
        {300, 255, {255, 45}, true},
        // Asked once: an answer that comes damaged, or not at all, is not asked for again.
        {70, 32, {64, 6}, true, DAMAGED},
        {70, 32, {64, 6}, true, NONE},
    };
    const Bytes REQ_R = hex("12 01 52 65");
    for (const Case& c : cases) {
        SmallModule module(pty);
        module.set_packet_size(c.module_packet);
        // Unread bytes in the ring must stay exactly as they are.
        module.queue_output(text_bytes("rx"));
        ASSERT_EQ(port.Poll(), 2);
        const Bytes data = pattern_bytes(c.bytes);
        uint64_t ticket = queue(data);
        if (c.answer == DAMAGED)
            module.corrupt_answers(1);
        if (c.answer == NONE)
            module.withhold_answers(1);
        SendReport r = port.SendQueued();
        EXPECT_TRUE(r.covers(ticket));
        EXPECT_EQ(r.sent, c.bytes);
        EXPECT_EQ(r.consumed, c.bytes);
        EXPECT_TRUE(r.finished && !r.failed && !r.cancelled);
        EXPECT_EQ(module.frames_seen(REQ_P), c.asks ? 1 : 0) << c.bytes;
        EXPECT_EQ(module.frames_seen(REQ_R), 0) << c.bytes;
        size_t pos = 0;
        for (size_t n : c.packets) {
            Bytes part(data.begin() + long(pos), data.begin() + long(pos + n));
            EXPECT_EQ(module.frames_seen(plain_small_frame(SP_DC1, part)), 1)
                << c.bytes << " at " << pos;
            pos += n;
        }
        EXPECT_EQ(module.data(), data);
        std::vector<uint8_t> log;
        port.TakeReceived(log, port.RingUnread());
        EXPECT_EQ(log, text_bytes("rx")) << c.bytes;
        EXPECT_EQ(port.QueuedBytes(), 0u);
    }
}

TEST_F(PortQueue, RawPacketsAreWrittenInSixteens)
{
    port.SetSmallProtocol(false);
    SmallModule module(pty, true);
    std::vector<size_t> writes;
    port.SetWriteObserver([&](size_t n) { writes.push_back(n); });
    const Bytes data = pattern_bytes(64 + 20);
    queue(data);
    SendReport r = port.SendQueued();
    EXPECT_EQ(r.sent, data.size());
    EXPECT_THAT(writes, ElementsAre(16, 16, 16, 16, 16, 4));
    EXPECT_TRUE(module.wait_until([&] { return module.host_bytes() == data; }));
}

TEST_F(PortQueue, AFailedPacketDropsOnlyItsOwnJob)
{
    SharedFakeClock clock;
    SmallModule module(pty);
    module.nak_frames(-1);
    const Bytes first = pattern_bytes(40);
    queue(first);
    SendReport r = port.SendQueued();
    EXPECT_TRUE(r.failed);
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.sent, 0u);
    EXPECT_EQ(r.consumed, 40u);
    EXPECT_EQ(port.QueuedBytes(), 0u);

    // The next send is a job of its own and goes out whole.
    module.nak_frames(0);
    const Bytes line = text_bytes("line");
    uint64_t t = queue(line);
    SendReport next = port.SendQueued();
    EXPECT_TRUE(next.covers(t));
    EXPECT_FALSE(next.failed);
    EXPECT_EQ(next.sent, 4u);
}

TEST_F(PortQueue, StopEndsTheJobsQueuedBeforeItOnly)
{
    ReportInbox inbox;
    TermLogs logs;
    port.SetReports(inbox.reports());
    SmallModule module(pty);
    module.set_packet_size(32);
    const Bytes file = pattern_bytes(100);
    uint64_t t1 = queue(file);
    // Stop before a job took the bytes: they are dropped and reported at once, and the job
    // finds nothing of them.
    port.CancelSend();
    ASSERT_TRUE(inbox.pump_until(logs, port, [&] { return !inbox.sent.empty(); }));
    const SendReport r = inbox.sent[0];
    EXPECT_TRUE(r.covers(t1));
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.sent, 0u);
    EXPECT_EQ(r.consumed, 100u);
    EXPECT_EQ(port.QueuedBytes(), 0u);
    SendReport none = port.SendQueued();
    EXPECT_FALSE(none.covers(t1));
    EXPECT_EQ(none.consumed, 0u);
    EXPECT_THAT(module.data(), IsEmpty());

    // A Stop after the last packet of a job does not touch the next send.
    const Bytes a = text_bytes("first");
    queue(a);
    EXPECT_EQ(port.SendQueued().sent, a.size());
    port.CancelSend();
    const Bytes b = text_bytes("second");
    uint64_t t3 = queue(b);
    SendReport r3 = port.SendQueued();
    EXPECT_TRUE(r3.covers(t3));
    EXPECT_FALSE(r3.cancelled);
    EXPECT_EQ(r3.sent, b.size());
    EXPECT_EQ(module.data(), text_bytes("firstsecond"));
}

TEST_F(PortQueue, TwoLinesBeforeTheJobGoInOneJob)
{
    SmallModule module(pty);
    uint64_t t1 = queue(text_bytes("ab"));
    uint64_t t2 = queue(text_bytes("cd"));
    SendReport r = port.SendQueued();
    EXPECT_TRUE(r.covers(t1) && r.covers(t2));
    EXPECT_EQ(r.sent, 4u);
    SendReport second = port.SendQueued();
    EXPECT_EQ(second.sent, 0u);
    EXPECT_EQ(second.consumed, 0u);
    EXPECT_FALSE(second.covers(t2));
    EXPECT_EQ(module.frames_seen(plain_small_frame(SP_DC1, text_bytes("abcd"))), 1);
}

TEST_F(PortQueue, LogsFollowTheReports)
{
    TermLogs logs;
    logs_queue_send(logs, port, text_bytes("ABC").data(), 3);
    // 5 bytes announced: 5 rx entries, 5 both entries with bit 8 set.
    SmallModule module(pty);
    module.queue_output(text_bytes("hello"));
    ASSERT_EQ(port.Poll(), 5);
    int taken = 0;
    EXPECT_EQ(logs_take_received(logs, port, 5, &taken), LogResult::OK);
    EXPECT_EQ(taken, 5);
    EXPECT_EQ(logs.data_rx, text_bytes("hello"));
    EXPECT_THAT(logs.data_both, ElementsAre(0x168, 0x165, 0x16C, 0x16C, 0x16F));

    // The 3-byte send report moves 3 bytes to tx and both, after the received ones.
    logs_apply_sent(logs, port.SendQueued());
    EXPECT_EQ(logs.data_tx, text_bytes("ABC"));
    EXPECT_THAT(logs.data_both, ElementsAre(0x168, 0x165, 0x16C, 0x16C, 0x16F, 0x41, 0x42, 0x43));
    EXPECT_THAT(logs.data_pending, IsEmpty());

    // A report of nothing logs nothing and keeps what another job still has to send.
    logs.data_pending = text_bytes("later");
    logs_apply_sent(logs, SendReport{});
    EXPECT_EQ(logs.data_pending, text_bytes("later"));
    // A cancelled job: its sent bytes are logged, the dropped ones leave pending.
    logs_apply_sent(logs, SendReport{.sent = 2, .consumed = 4, .cancelled = true});
    EXPECT_EQ(logs.data_tx, text_bytes("ABCla"));
    EXPECT_EQ(logs.data_pending, text_bytes("r"));
    // A report larger than what is pending logs only what is pending.
    logs_apply_sent(logs, SendReport{.sent = 9, .consumed = 9});
    EXPECT_EQ(logs.data_tx, text_bytes("ABClar"));
    EXPECT_THAT(logs.data_pending, IsEmpty());
}

}  // namespace
