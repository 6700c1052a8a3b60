// The port's own line operations, for whoever holds its exchange lock (the bytes waiting at the
// port, one packet out), and the port made with a number of attempts only: the machine's ports
// (here a pty named through the environment) and its reader thread, as the window has them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "support/pty_small_module.h"
#include "support/term_fixture.h"
#include "scoped_environment.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

class PortLine : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    Port port{port_options_on_pty(pty, dir, false)};
};

TEST_F(PortLine, BytesWaitingAtThePortAreCountedOnlyWhileItIsOpen)
{
    EXPECT_EQ(port.InQueue(), -1);  // no device yet
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    port.SetSmallProtocol(false);
    SmallModule module(pty, true);
    EXPECT_EQ(port.InQueue(), 0);
    module.queue_output(pattern_bytes(37));
    EXPECT_TRUE(module.wait_until([&] { return port.InQueue() == 37; }));
    // What the reader takes leaves the port; what it leaves stays counted.
    EXPECT_EQ(port.Poll(), 37);
    EXPECT_EQ(port.InQueue(), 0);
    module.queue_output(pattern_bytes(5));
    EXPECT_TRUE(module.wait_until([&] { return port.InQueue() == 5; }));
    port.Close();
    EXPECT_EQ(port.InQueue(), -1);
}

// Line errors the port reported since the last query come instead of the count, negated,
// once each; a query without them counts the bytes again.
TEST(PortLineErrors, AreReportedNegatedByTheQueryAfterThem)
{
    PtyPair pty;
    PtyTempDir dir;
    SerialErrorCounts counts;
    PortOptions o = port_options_on_pty(pty, dir, false);
    o.line_counters = [&](SerialErrorCounts& c) {
        c = counts;
        return true;
    };
    Port port(std::move(o));
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    port.SetSmallProtocol(false);
    SmallModule module(pty, true);
    module.queue_output(pattern_bytes(3));
    ASSERT_TRUE(module.wait_until([&] { return port.InQueue() == 3; }));
    ++counts.frame;
    ++counts.parity;
    EXPECT_EQ(port.InQueue(), -(SERIAL_ERR_FRAME | SERIAL_ERR_PARITY));
    EXPECT_EQ(port.InQueue(), 3);
    ++counts.overrun;
    ++counts.brk;
    EXPECT_EQ(port.InQueue(), -(SERIAL_ERR_OVERRUN | SERIAL_ERR_BREAK));
    ++counts.buf_overrun;  // an input overflow alone reads as -1
    EXPECT_EQ(port.InQueue(), -1);
    EXPECT_EQ(port.InQueue(), 3);
}

TEST_F(PortLine, OnePacketGoesOutAsTheModeWants)
{
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    const Bytes data = pattern_bytes(40);
    std::vector<size_t> writes;
    port.SetWriteObserver([&](size_t n) { writes.push_back(n); });
    {
        // Small protocol: one frame, acknowledged; no packet-size question for a single packet.
        SmallModule module(pty);
        EXPECT_TRUE(port.Send(uint8_t(data.size()), data.data()));
        EXPECT_EQ(module.data(), data);
        EXPECT_EQ(module.frames_seen(plain_small_frame(SP_DC1, data)), 1);
        EXPECT_EQ(module.frames_total(), 1);
        EXPECT_THAT(module.failures(), IsEmpty());
    }
    {
        // Raw: the bytes as they are, in writes of PORT_CHUNK.
        port.SetSmallProtocol(false);
        SmallModule module(pty, true);
        writes.clear();
        EXPECT_TRUE(port.Send(uint8_t(data.size()), data.data()));
        EXPECT_THAT(writes, ElementsAre(16, 16, 8));
        EXPECT_TRUE(module.wait_until([&] { return module.host_bytes() == data; }));
    }
    // A closed port sends nothing.
    port.Close();
    EXPECT_FALSE(port.Send(uint8_t(data.size()), data.data()));
}

TEST(PortWithAttempts, UsesTheMachinesPortsItsReaderAndTriesAFrameThatOften)
{
    const struct {
        int asked;
        int attempts;
    } cases[] = {{0, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        PtyPair pty;
        PtyTempDir dir;
        ScopedEnvironment environment;
        environment.set("DMS_SYS_ROOT", dir / "no-system");
        environment.set("DMS_PORT_TABLE", dir / "ports.ini");
        environment.set("DMS_COM7", pty.slave_path());
        Port port(c.asked);
        EXPECT_EQ(port.Retries(), c.attempts);
        ASSERT_TRUE(port.Open(7, 115200)) << port.LastError();
        SmallModule module(pty);

        // The reader thread runs: the module's output reaches the ring unasked for.
        module.queue_output(text_bytes("up"));
        EXPECT_TRUE(module.wait_until([&] { return port.RingUnread() == 2; }));

        // A frame the module refuses goes out once per attempt, then the send fails.
        module.nak_frames(-1);
        const Bytes abc = text_bytes("ABC");
        {
            std::lock_guard exchange(port.ExchangeLock());
            EXPECT_FALSE(port.Send(uint8_t(abc.size()), abc.data()));
        }
        EXPECT_EQ(module.frames_seen(plain_small_frame(SP_DC1, abc)), c.attempts);
        EXPECT_THAT(module.data(), IsEmpty());
        port.Close();
    }
}

}  // namespace
