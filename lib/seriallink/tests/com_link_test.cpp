#include "seriallink/com_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/eventfd.h>
#include <sys/ioctl.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <unistd.h>

#include "eventually.h"
#include "fresh_process.h"
#include "platform/clock.h"
#include "support/pty_module.h"
#include "seriallink/tick.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

bool await_waiting(PortConfig& pc, int n)
{
    return eventually([&] { return com_waiting(pc) >= n; });
}

void put(const PtyPair& pty, const Bytes& bytes)
{
    ASSERT_EQ(::write(pty.master_fd(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
}

TEST(TickClock, WaitsLastBetweenNAndNPlusOneTicks)
{
    struct Case {
        uint64_t start_ms;
        int n;
        uint64_t elapsed;
    };
    const Case cases[] = {
        {1000, 0, 10}, {1005, 0, 5}, {1009, 0, 1}, {1000, 10, 110}, {1003, 10, 107}, {1000, 1, 20},
    };
    for (const Case& c : cases) {
        FakeClock clock(c.start_ms);
        int32_t before = tick_now();
        tick_wait(c.n);
        EXPECT_EQ(clock.now() - c.start_ms, c.elapsed) << c.start_ms << " " << c.n;
        EXPECT_EQ(tick_now() - before, c.n + 1);
    }
}

TEST(TickClock, TickIsTheMillisecondClockOverTen)
{
    FakeClock clock(123456);
    EXPECT_EQ(tick_now(), 12345);
    clock.advance(9);
    EXPECT_EQ(tick_now(), 12346);
    int32_t end = tick_deadline(3);
    EXPECT_FALSE(tick_passed(end));
    clock.advance(30);
    EXPECT_TRUE(tick_passed(end));
}

class ComLink : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    void TearDown() override
    {
        FakeClock quick;  // no real pause on the way out
        com_close(pc);
    }
};

TEST_F(ComLink, OpensTheMappedDeviceWithItsSettings)
{
    pc.handshake = 1;
    ASSERT_TRUE(com_open(pc, 3, 19200)) << com_last_error(pc);
    EXPECT_TRUE(com_is_open(pc));
    EXPECT_EQ(pty.baud(), 19200);
    EXPECT_TRUE(pty.handshake());
    EXPECT_EQ(com_get_baud(pc), 19200);
    EXPECT_EQ(pc.port, 3);

    EXPECT_TRUE(com_set_handshake(pc, false));
    EXPECT_FALSE(pty.handshake());
    EXPECT_TRUE(com_set_baud(pc, 921600));
    EXPECT_EQ(pty.baud(), 921600);
    EXPECT_EQ(pc.baud, 921600);
    EXPECT_FALSE(com_set_baud(pc, 1234));  // refused: the line keeps its rate
    EXPECT_EQ(pc.last, LinkError::SETUP);
    EXPECT_EQ(pty.baud(), 921600);

    // RTS is raised at opening; a pty has no modem lines, so only the level is kept.
    EXPECT_TRUE(pc.dev.rts);
    EXPECT_TRUE(com_set_rts(pc, false));
    EXPECT_FALSE(pc.dev.rts);
    EXPECT_TRUE(com_set_rts(pc, true));
    EXPECT_TRUE(pc.dev.rts);
}

TEST_F(ComLink, OpeningAgainClosesTheOldLinkFirst)
{
    FakeClock clock;
    ASSERT_TRUE(com_open(pc, 3, 9600));
    // The old descriptor would still hold the lock if it were leaked.
    ASSERT_TRUE(com_open(pc, 3, 38400)) << com_last_error(pc);
    EXPECT_EQ(pty.baud(), 38400);
}

// Setups as programs give them: one that always opens with RTS/CTS (a compiler's that
// reaches COM ports only), and one that reaches the programmer only as a COM port.
const LinkSetup ALWAYS_RTSCTS = {.com = {.usb_programmer = false, .always_handshake = true}};
const LinkSetup COM_ONLY = {.com = {.usb_programmer = false}};

TEST_F(ComLink, OptionsDecideTheHandshakeOfTheOpen)
{
    struct Case {
        LinkSetup setup;
        int flag;
        int port;
        bool rtscts;
        int flag_after;
    };
    const Case cases[] = {
        {LinkSetup{}, 0, 3, false, 0},
        {LinkSetup{}, 1, 3, true, 1},
        {ALWAYS_RTSCTS, 0, 3, true, 0},
        {LinkSetup{}, 1, PORT_PROGRAMMER, false, 0},  // the programmer: off
    };
    FakeClock clock;
    for (const Case& c : cases) {
        PortConfig p = link_on_pty(c.setup, pty, dir, c.port);
        p.handshake = c.flag;
        ASSERT_TRUE(com_open(p, c.port, 9600)) << com_last_error(p);
        EXPECT_EQ(pty.handshake(), c.rtscts) << c.flag << " " << c.port;
        EXPECT_EQ(p.handshake, c.flag_after) << c.flag << " " << c.port;
        com_close(p);
    }
    PortConfig p = link_on_pty(COM_ONLY, pty, dir, PORT_PROGRAMMER);
    EXPECT_FALSE(com_open(p, PORT_PROGRAMMER, 9600));
    EXPECT_EQ(p.last, LinkError::NO_PROGRAMMER);
    EXPECT_THAT(com_last_error(p), HasSubstr("programmer"));
}

TEST_F(ComLink, FailedOpensLeaveNothingOpenAndSayWhy)
{
    struct Case {
        int port;
        std::string device;
        LinkError error;
        const char* words;
    };
    const Case cases[] = {
        {4, "", LinkError::NO_SUCH_PORT, "no device is known"},
        {5, "/nonexistent/ttyUSB5", LinkError::MISSING, "does not exist"},
        {0, "", LinkError::NO_SUCH_PORT, "not a port number"},
        {257, "", LinkError::NO_SUCH_PORT, "not a port number"},
        {PORT_PROGRAMMER, "", LinkError::NO_PROGRAMMER, "not attached"},
    };
    FakeClock clock;
    for (const Case& c : cases) {
        PortConfig p = link_on_pty(LinkSetup{}, pty, dir);
        if (!c.device.empty())
            p.ports.overrides[c.port] = c.device;
        EXPECT_FALSE(com_open(p, c.port, 9600)) << c.port;
        EXPECT_FALSE(com_is_open(p));
        EXPECT_EQ(p.last, c.error) << c.port;
        EXPECT_THAT(com_last_error(p), HasSubstr(c.words)) << c.port;
        if (c.port == PORT_PROGRAMMER) {
            const size_t named = com_last_error(p).find("USB programmer");
            EXPECT_EQ(com_last_error(p).find("USB programmer", named + 1), std::string::npos)
                << "named more than once: " << com_last_error(p);
        }
        uint64_t before = clock.now();
        EXPECT_EQ(com_drain(p), -1);
        EXPECT_EQ(clock.now(), before);  // returns at once
        EXPECT_EQ(com_read_byte(p, 5), -1);
        uint8_t buf[2];
        EXPECT_EQ(com_read(p, buf, 2, 5), -1);
        EXPECT_EQ(p.last, LinkError::NOT_OPEN);
        EXPECT_EQ(com_waiting(p), -1);
        EXPECT_EQ(com_pending(p), -1);
        EXPECT_EQ(com_write(p, buf, 1), -1);
        EXPECT_EQ(com_send(p, buf, 2), -1);
        EXPECT_FALSE(com_removed(p));
        EXPECT_FALSE(com_set_baud(p, 115200));
        EXPECT_EQ(p.last, LinkError::NOT_OPEN);
        EXPECT_FALSE(com_set_rts(p, false));
        EXPECT_EQ(p.last, LinkError::NOT_OPEN);
        EXPECT_EQ(com_get_baud(p), 0);
        EXPECT_FALSE(com_close(p));
    }
}

TEST_F(ComLink, AHeldPortFailsToOpenInAnotherProcess)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    // Another process, on this one's device.
    FreshProcess how;
    how.given = pty.slave_path();
    EXPECT_TRUE(in_fresh_process(
        [&] {
            FakeClock clock;
            PortConfig other = link_on_pty(LinkSetup{}, pty, dir);
            other.ports.overrides[3] = fresh_process_given();
            EXPECT_FALSE(com_open(other, 3, 9600));
            EXPECT_EQ(other.last, LinkError::BUSY);
            EXPECT_THAT(com_last_error(other), ::testing::HasSubstr("in use"));
            EXPECT_THAT(com_last_error(other), ::testing::HasSubstr("COM3"));
        },
        how));
}

// The port API on a pseudo-terminal: each outcome gives its count and its own error.
TEST_F(ComLink, ReadsAndWritesGiveTheirCountAndTheirError)
{
    struct Case {
        const char* what;
        Bytes arriving;  // what the module has sent before the read
        bool pulled;     // the adapter is pulled before the read
        size_t asked;
        int ticks;
        long count;
        LinkError error;
        uint64_t waited;
    };
    const Case cases[] = {
        {"whole", {1, 2, 3}, false, 3, 50, 3, LinkError::NONE, 0},
        {"more than asked", {1, 2, 3, 4}, false, 2, 50, 2, LinkError::NONE, 0},
        {"partial", {1, 2, 3, 4}, false, 5, 50, 4, LinkError::TIMEOUT, 500},
        {"nothing", {}, false, 2, 7, 0, LinkError::TIMEOUT, 70},
        {"no wait", {}, false, 1, 0, 0, LinkError::TIMEOUT, 0},
        {"vanished", {}, true, 4, 100, 0, LinkError::REMOVED, 0},
    };
    for (const Case& c : cases) {
        PtyPair line;
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        ASSERT_TRUE(com_open(p, 3, 9600));
        put(line, c.arriving);
        await_waiting(p, int(c.arriving.size()));
        if (c.pulled)
            line.close_master();
        uint8_t buf[8] = {};
        FakeClock clock(1000);
        EXPECT_EQ(com_read(p, buf, c.asked, c.ticks), c.count) << c.what;
        EXPECT_EQ(p.last, c.error) << c.what;
        EXPECT_GE(clock.now() - 1000, c.waited >= 10 ? c.waited - 10 : 0) << c.what;
        EXPECT_LE(clock.now() - 1000, c.waited) << c.what;
        EXPECT_EQ(Bytes(buf, buf + c.count),
                  Bytes(c.arriving.begin(), c.arriving.begin() + c.count))
            << c.what;
        EXPECT_EQ(p.error.empty(), c.error == LinkError::NONE) << c.what;
        if (c.pulled) {
            EXPECT_EQ(com_write(p, buf, 2), 0);
            EXPECT_EQ(p.last, LinkError::REMOVED);
        }
        com_close(p);
    }
}

TEST_F(ComLink, ReadByteWithNoTicksTriesOnce)
{
    FakeClock clock;
    ASSERT_TRUE(com_open(pc, 3, 9600));
    uint64_t before = clock.now();
    EXPECT_EQ(com_read_byte(pc, 0), -1);
    EXPECT_EQ(pc.last, LinkError::TIMEOUT);
    EXPECT_EQ(clock.now(), before);
    put(pty, {0xA5});
    ASSERT_TRUE(await_waiting(pc, 1));
    EXPECT_EQ(com_read_byte(pc, 0), 0xA5);
    EXPECT_EQ(pc.last, LinkError::NONE);
}

TEST_F(ComLink, ReadTimeOutsCountTickChanges)
{
    FakeClock clock(1000);
    ASSERT_TRUE(com_open(pc, 3, 9600));
    uint64_t before = clock.now();
    EXPECT_EQ(com_read_byte(pc, 7), -1);
    EXPECT_EQ(clock.now() - before, 70u);
}

TEST_F(ComLink, ReadKeepsWhatCameAndTakesTheRestLater)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    put(pty, {1, 2, 3, 4});
    ASSERT_TRUE(await_waiting(pc, 4));
    uint8_t buf[8] = {};
    {
        FakeClock clock(1000);
        EXPECT_EQ(com_read(pc, buf, 5, 50), 4);
    }
    EXPECT_EQ(com_waiting(pc), 0);
    put(pty, {5, 6});
    ASSERT_TRUE(await_waiting(pc, 2));
    EXPECT_EQ(com_read(pc, buf + 4, 1, 50), 1);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{1, 2, 3, 4, 5}));
    EXPECT_EQ(com_read_byte(pc, 10), 6);
    EXPECT_EQ(pc.received, 6u);  // every byte taken from the line, also by a short read
}

TEST_F(ComLink, ReadTakesBytesThatArriveWhileWaiting)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    FakeModule module(pty, ModuleScript().delay(20).reply({9, 8}).delay(20).reply({7}));
    uint8_t buf[3];
    EXPECT_EQ(com_read(pc, buf, 3, 100), 3);
    EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{9, 8, 7}));
    EXPECT_THAT(module.finish(), IsEmpty());
}

TEST_F(ComLink, ACancelledReadEndsWithItsCount)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    put(pty, {1});
    await_waiting(pc, 1);
    int asked = 0;
    pc.cancel = [&] { return ++asked >= 3; };
    FakeClock clock(1000);
    uint8_t buf[4];
    EXPECT_EQ(com_read(pc, buf, 4, 1000), 1);
    EXPECT_EQ(pc.last, LinkError::CANCELLED);
    EXPECT_LT(clock.now() - 1000, 100u);
}

TEST_F(ComLink, AReadWatchingACancelDescriptorSleepsUntilItOrTheEnd)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::atomic<int> asked{0};
    std::atomic<bool> cancel{false};
    pc.cancel_fd = fd;
    pc.cancel = [&] {
        ++asked;
        return cancel.load();
    };
    auto signal = [&] { ASSERT_EQ(eventfd_write(fd, 1), 0); };
    uint8_t b = 0;
    // A quiet line: the read sleeps to its end rather than asking each of its 30 ticks.
    EXPECT_EQ(com_read(pc, &b, 1, 30), 0);
    EXPECT_EQ(pc.last, LinkError::TIMEOUT);
    EXPECT_LE(asked.load(), 3);
    // Woken for something else (the owner has not emptied the descriptor): it asks once a
    // tick to its end, and never spins.
    signal();
    asked = 0;
    EXPECT_EQ(com_read(pc, &b, 1, 10), 0);
    EXPECT_EQ(pc.last, LinkError::TIMEOUT);
    EXPECT_LE(asked.load(), 12);
    // Cancelled from another thread while it sleeps: it ends then, not at its time-out.
    eventfd_t left = 0;
    eventfd_read(fd, &left);
    asked = 0;
    std::thread other([&] {
        eventually([&] { return asked.load() >= 1; });
        cancel = true;
        signal();
    });
    EXPECT_EQ(com_read(pc, &b, 1, int(EVENTUALLY_DEADLINE.count() / TICK_MS)), 0);
    EXPECT_EQ(pc.last, LinkError::CANCELLED);
    other.join();
    // Input ends the sleep too.
    cancel = false;
    eventfd_read(fd, &left);
    std::thread writer([&] {
        eventually([&] { return asked.load() >= 1; });
        put(pty, {0x42});
    });
    asked = 0;
    EXPECT_EQ(com_read_byte(pc, int(EVENTUALLY_DEADLINE.count() / TICK_MS)), 0x42);
    writer.join();
    ::close(fd);
}

// A write the line holds back (its far end takes nothing) ends when the caller cancels: at
// once when the cancel descriptor wakes it, else at the next tick it asks; long before its
// write time-out.
TEST_F(ComLink, AWriteTheLineHoldsBackEndsWhenCancelled)
{
    for (bool with_fd : {true, false}) {
        SCOPED_TRACE(with_fd ? "woken by the descriptor" : "asking each tick");
        PtyPair line;
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        ASSERT_TRUE(com_open(p, 3, 115200));
        // Far more than the line holds while nobody reads: the write waits for room, longer
        // than any test may wait, until the cancel ends it.
        const Bytes lots(1 << 20, 'x');
        p.com.write_timeout_ms = int(2 * EVENTUALLY_DEADLINE.count());
        const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::atomic<bool> cancel{false}, writing{false};
        p.cancel_fd = with_fd ? fd : -1;
        p.cancel = [&] { return cancel.load(); };
        p.dev.write_observer = [&](size_t) { writing = true; };
        std::thread other([&] {
            eventually([&] { return writing.load(); });
            cancel = true;
            eventfd_write(fd, 1);
        });
        const auto before = std::chrono::steady_clock::now();
        EXPECT_LT(com_write(p, lots.data(), lots.size()), long(lots.size()));
        EXPECT_EQ(p.last, LinkError::CANCELLED);
        EXPECT_LT(std::chrono::steady_clock::now() - before, EVENTUALLY_DEADLINE);
        other.join();
        ::close(fd);
        // Whoever stopped the send drops what the line has not carried; the close then has
        // nothing to wait for beyond its pause.
        EXPECT_GE(com_discard_output(p), 0);
        FakeClock clock(5000);
        EXPECT_TRUE(com_close(p));
        EXPECT_EQ(clock.now(), 5050u);
    }
}

// A write waiting for room ends with REMOVED when the far end of the line goes, however
// much line time its bytes would still take: 64 KiB at 1200 baud are nine minutes of line, and
// far more than a pseudo-terminal holds, so the write is still waiting when the end goes.
TEST_F(ComLink, AWriteWaitingForRoomEndsAsTheFarEndGoes)
{
    ASSERT_TRUE(com_open(pc, 3, 1200));
    const Bytes lots(64 * 1024, 'x');
    std::atomic<bool> writing{false};
    pc.dev.write_observer = [&](size_t n) {
        pty.note_sent(n);
        writing = true;
    };
    const int master = pty.master_fd();
    std::thread far_end([&] {
        // Once the write has filled what the line holds, its far end goes.
        eventually([&] {
            int queued = 0;
            return writing.load() && ioctl(master, FIONREAD, &queued) == 0 && queued > 0;
        });
        pty.close_master();
    });
    const auto before = std::chrono::steady_clock::now();
    const long wrote = com_write(pc, lots.data(), lots.size());
    const auto took = std::chrono::steady_clock::now() - before;
    far_end.join();
    EXPECT_LT(wrote, long(lots.size()));
    EXPECT_EQ(pc.last, LinkError::REMOVED) << pc.error;
    EXPECT_LT(took, EVENTUALLY_DEADLINE);
}

// Bytes read from the far end until nothing more comes (the port is closed by then).
Bytes read_rest(PtyPair& line)
{
    Bytes got;
    ModuleSide side(line);
    for (;;) {
        Bytes more = side.read_burst(1000, 100);
        if (more.empty())
            return got;
        got.insert(got.end(), more.begin(), more.end());
    }
}

// A close keeps every byte handed to the line, whatever the cancel says at that moment (a
// program closing its port for another one has its waits' cancel set); only an explicit drop
// by whoever stopped a send loses the rest.
TEST_F(ComLink, ACloseKeepsEveryByteSentAndOnlyADiscardDropsThem)
{
    Bytes data(12000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7 + i / 251);
    for (bool discard : {false, true}) {
        SCOPED_TRACE(discard ? "discarded" : "closed");
        PtyPair line;
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        p.block_size = 64;
        ASSERT_TRUE(com_open(p, 3, 115200));
        ASSERT_EQ(com_send(p, data.data(), data.size()), long(data.size()));
        p.cancel = [] { return true; };  // as while the port is being closed
        size_t maybe_dropped = 0;
        if (discard) {
            // A pseudo-terminal keeps no count of what it holds: all of it may have gone.
            EXPECT_FALSE(com_output_counted(p));
            const long held = com_discard_output(p);
            EXPECT_GE(held, 0);
            maybe_dropped = com_maybe_dropped(data.size(), held, com_output_counted(p));
            EXPECT_EQ(maybe_dropped, data.size());
        }
        FakeClock quick;
        EXPECT_TRUE(com_close(p));
        const Bytes got = read_rest(line);
        if (discard)
            EXPECT_LT(got.size(), data.size());
        else
            EXPECT_EQ(got, data);
        EXPECT_GE(got.size(), data.size() - maybe_dropped);
    }
    EXPECT_FALSE(com_output_counted(pc));  // nothing open
}

// A pseudo-terminal that has gone never comes back: opening the port again leaves alone a new
// one that got its name (another program's line), whether the port's name is the
// pseudo-terminal's own or a link left as it was; a link made anew to it (a relay that made
// its pseudo-terminal again) opens, as does the same line while it lasts.
TEST_F(ComLink, ReopeningTakesTheSameLineNeverAPseudoTerminalThatGotItsName)
{
    struct Case {
        const char* what;
        bool link;    // the port's name is a link to the pseudo-terminal
        bool remade;  // the link is made anew once the line has gone
        bool opens;
    };
    const Case cases[] = {
        {"the pseudo-terminal's own name", false, false, false},
        {"a link left as it was", true, false, false},
        {"a link made anew", true, true, true},
    };
    FakeClock quick;  // closing without its pause
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PtyTempDir here;
        auto first = std::make_unique<PtyPair>();
        const std::string name = first->slave_path();
        const std::string link = here / "com3";
        if (c.link) {
            ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);
        }
        PortConfig p = port_config_make(LinkSetup{});
        p.ports.sys_root = here / "no-system";
        p.ports.table_file = here / "ports.ini";
        p.ports.use_environment = false;
        p.ports.overrides[3] = c.link ? link : name;
        ASSERT_TRUE(com_open(p, 3, 9600)) << com_last_error(p);
        com_close(p);
        ASSERT_TRUE(com_reopen(p, 3, 9600)) << com_last_error(p);  // the same line
        com_close(p);

        // The line goes; another program then makes pseudo-terminals.
        ASSERT_TRUE(await_stamp_after(name) && (!c.link || await_stamp_after(link)));
        first.reset();
        std::vector<std::unique_ptr<PtyPair>> others;
        PtyPair* taker = pty_make_named(name, others);
        if (!taker)
            GTEST_SKIP() << "no new pseudo-terminal got the name " << name;
        if (c.remade) {
            ASSERT_EQ(unlink(link.c_str()), 0);
            ASSERT_EQ(symlink(name.c_str(), link.c_str()), 0);
        }
        EXPECT_EQ(com_reopen(p, 3, 9600), c.opens) << com_last_error(p);
        EXPECT_EQ(p.last, c.opens ? LinkError::NONE : LinkError::MISSING);
        com_close(p);
        if (!c.opens) {
            PortConfig owner = link_on_pty(LinkSetup{}, *taker, here);
            EXPECT_TRUE(com_open(owner, 3, 9600)) << com_last_error(owner);
            com_close(owner);
            // A first open takes whatever the name leads to.
            EXPECT_TRUE(com_open(p, 3, 9600)) << com_last_error(p);
            com_close(p);
        }
    }
}

// What a stop's drop may have taken of the bytes last handed to the line: the driver's count,
// or, from a driver that keeps none, everything up to what such a driver can hold.
TEST(ComDropped, TheDriversCountOrAllItMayHold)
{
    struct Case {
        size_t handed;
        long held;
        bool counted;
        size_t maybe;
    };
    const Case cases[] = {
        {1000, 200, true, 200}, {1000, 5000, true, 1000},  // also earlier sends' bytes
        {1000, 0, true, 0},     {1000, -1, true, 0},       // nothing dropped
        {1000, 0, false, 1000}, {200000, 0, false, COM_UNCOUNTED_HOLD},
        {1000, -1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(com_maybe_dropped(c.handed, c.held, c.counted), c.maybe)
            << c.handed << " " << c.held << " " << c.counted;
}

TEST_F(ComLink, SendWritesBlocksOfTheBlockSize)
{
    struct Case {
        int block_size;
        std::vector<size_t> writes;
    };
    const Case cases[] = {
        {3, {3, 3, 2}}, {1, {1, 1, 1, 1, 1, 1, 1, 1}}, {0, {1, 1, 1, 1, 1, 1, 1, 1}}, {8, {8}},
        {64, {8}},
    };
    for (const Case& c : cases) {
        PtyPair line;
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        p.block_size = c.block_size;
        p.handshake = 1;
        ASSERT_TRUE(com_open(p, 3, 9600));
        // Every write asks for CTS first.
        int cts_asked = 0;
        p.dev.modem_override = [&] {
            ++cts_asked;
            return SerialModem{SerialModemState::OK, TIOCM_CTS};
        };
        std::vector<size_t> writes;
        p.dev.write_observer = [&](size_t n) { writes.push_back(n); };
        const uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(com_send(p, data, 8), 8);
        EXPECT_EQ(writes, c.writes) << c.block_size;
        EXPECT_EQ(size_t(cts_asked), c.writes.size());
        ModuleSide side(line);
        EXPECT_EQ(side.read(8, 500), Bytes(data, data + 8));
        FakeClock quick;
        com_close(p);
    }
}

TEST_F(ComLink, CtsWaitGivesUpAfterTheLimit)
{
    struct Case {
        int handshake;
        SerialModemState state;
        int lines;
        bool held;
        uint64_t waited;
    };
    const Case cases[] = {
        {1, SerialModemState::OK, 0, true, 60},           // CTS low: cts_limit + 1 tick changes
        {1, SerialModemState::OK, TIOCM_CTS, false, 0},   // CTS high: at once
        {0, SerialModemState::OK, 0, false, 0},           // no handshake: CTS does not matter
        {1, SerialModemState::FAILED, 0, true, 60},       // unreadable status counts as busy
        {1, SerialModemState::UNSUPPORTED, 0, false, 0},  // no modem lines (a pty): not busy
    };
    for (const Case& c : cases) {
        PtyPair line;
        PortConfig p = link_on_pty(LinkSetup{}, line, dir);
        p.handshake = c.handshake;
        p.cts_limit = 5;
        ASSERT_TRUE(com_open(p, 3, 9600));
        p.dev.modem_override = [&] { return SerialModem{c.state, c.lines}; };
        FakeClock clock(2000);
        EXPECT_EQ(com_held(p), c.held);
        const uint8_t block[2] = {1, 2};
        EXPECT_EQ(com_write(p, block, 1), c.held ? 0 : 1) << int(c.state) << " " << c.lines;
        EXPECT_EQ(p.last, c.held ? LinkError::HELD : LinkError::NONE);
        EXPECT_EQ(clock.now() - 2000, c.waited);
        EXPECT_EQ(com_send(p, block, 2), c.held ? 0 : 2);
        com_close(p);
    }
}

TEST_F(ComLink, DrainDropsWhatIsWaiting)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    Bytes junk(300, 0x55);
    put(pty, junk);
    ASSERT_TRUE(await_waiting(pc, 300));
    EXPECT_EQ(com_drain(pc), 300);
    EXPECT_EQ(com_waiting(pc), 0);
    EXPECT_EQ(pc.received, 300u);
}

// The pause before a close lets the last bytes leave a line that is open; one whose far end has
// gone carries nothing more and closes at once.
TEST_F(ComLink, ClosePausesOnlyWhenALinkIsOpen)
{
    struct Case {
        LinkSetup setup;
        bool open;
        bool gone;
        bool result;
        uint64_t slept;
    };
    const Case cases[] = {
        {LinkSetup{}, false, false, false, 0},
        {LinkSetup{}, true, false, true, 50},
        {{.com = {.close_pause_ms = 200}}, true, false, true, 200},
        {{.com = {.close_pause_ms = 200}}, true, true, true, 0},
    };
    for (const Case& c : cases) {
        PtyPair own;
        PtyPair& line = c.gone ? own : pty;
        PortConfig p = link_on_pty(c.setup, line, dir);
        if (c.open) {
            ASSERT_TRUE(com_open(p, 3, 9600));
        }
        if (c.gone)
            line.close_master();
        FakeClock clock(5000);
        EXPECT_EQ(com_close(p), c.result);
        EXPECT_EQ(p.last, c.open ? LinkError::NONE : LinkError::NOT_OPEN);
        EXPECT_EQ(clock.now() - 5000, c.slept);
        EXPECT_FALSE(com_is_open(p));
    }
}

TEST_F(ComLink, APulledAdapterIsDetectedAndForgotten)
{
    pc.handshake = 1;
    ASSERT_TRUE(com_open(pc, 3, 9600));
    EXPECT_FALSE(com_removed(pc));  // a pty has no modem lines, but it is there
    EXPECT_FALSE(com_held(pc));
    pty.close_master();
    EXPECT_TRUE(com_removed(pc));
    EXPECT_EQ(pc.last, LinkError::REMOVED);
    EXPECT_FALSE(com_is_open(pc));
    EXPECT_FALSE(com_removed(pc));
    EXPECT_EQ(com_read_byte(pc, 1), -1);
    EXPECT_EQ(pc.last, LinkError::NOT_OPEN);
}

TEST_F(ComLink, IoOnAPulledAdapterFailsAtOnce)
{
    ASSERT_TRUE(com_open(pc, 3, 9600));
    pty.close_master();
    FakeClock clock(1000);
    EXPECT_EQ(com_read_byte(pc, 100), -1);
    EXPECT_EQ(pc.last, LinkError::REMOVED);
    uint8_t buf[4];
    EXPECT_EQ(com_read(pc, buf, 4, 100), 0);
    EXPECT_EQ(com_write(pc, buf, 1), 0);
    EXPECT_EQ(pc.last, LinkError::REMOVED);
    com_drain(pc);
    EXPECT_EQ(clock.now(), 1000u);
}

// A rate the port turns down is a refusal and is worded so; a port that has gone is no
// refusal and says what happened.
TEST_F(ComLink, ARateFailureSaysWhetherThePortRefusedItOrWentAway)
{
    pc.dev.refuses_rate = [](int baud) { return baud == 921600; };
    ASSERT_TRUE(com_open(pc, 3, 115200));
    EXPECT_FALSE(com_set_baud(pc, 921600));
    EXPECT_EQ(pc.last, LinkError::SETUP);
    EXPECT_EQ(com_rate_failure_text(pc, 921600), "the port does not take 921600 baud");
    EXPECT_EQ(pc.baud, 115200);

    // The slave's settings can no longer be written once the line has hung up.
    pty.close_master();
    EXPECT_FALSE(com_set_baud(pc, 57600));
    EXPECT_NE(pc.last, LinkError::SETUP);
    EXPECT_NE(pc.last, LinkError::NONE);
    EXPECT_THAT(com_rate_failure_text(pc, 57600), HasSubstr("cannot set 57600 baud: "));
    EXPECT_EQ(com_rate_failure_text(pc, 57600).find("does not take"), std::string::npos);
}

TEST_F(ComLink, APulledProgrammerIsReopenedOrDropped)
{
    PortConfig p = link_on_pty(LinkSetup{}, pty, dir, PORT_PROGRAMMER);
    ASSERT_TRUE(com_open(p, PORT_PROGRAMMER, 115200));
    EXPECT_EQ(p.link, LinkType::PROGRAMMER);
    EXPECT_EQ(com_waiting(p), 0);
    pty.close_master();
    FakeClock clock;
    EXPECT_EQ(com_waiting(p), 0);  // the reading failed: reopened (which fails here)
    EXPECT_FALSE(com_is_open(p));
    EXPECT_EQ(com_waiting(p), -1);
}

TEST(LinkError, EveryKindHasItsOwnWords)
{
    std::set<std::string> seen;
    for (int e = int(LinkError::NONE); e <= int(LinkError::CANCELLED); ++e) {
        std::string words = link_error_message(LinkError(e));
        EXPECT_FALSE(words.empty());
        EXPECT_TRUE(seen.insert(words).second) << words;
    }
}

}  // namespace
