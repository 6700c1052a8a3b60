// The COM link's thread sleeps while nothing happens, and each thing that gives it work wakes
// it at once: bytes from the host, output of the firmware, a new rate or protocol, closing,
// room for a host held back, the end of a feed's hold, a small-protocol frame timing out.
// Each case waits until the thread sleeps without a time limit, so only the cause can have
// woken it. The host is the master side of a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"
#include "sim_pty.h"
#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_com_link.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes IDENTIFY = {27, '?'};  // answered with 9 bytes
constexpr size_t IDENTIFY_REPLY = 9;

uint8_t frame_sum(const Bytes& head)
{
    uint8_t sum = 0;
    for (const uint8_t b : head)
        sum = uint8_t(sum + b);
    return sum;
}

Bytes frame(Bytes head)
{
    head.push_back(frame_sum(head));
    return head;
}

// A Zolt436-D (its COM link has a thread) on the pseudo-terminal's slave as COM5.
struct Sleeper {
    SimPty pty;
    std::unique_ptr<SimModule> m = sim_create(SIM_ZOLT436_D);
    ComLinkPtr link;

    Sleeper(bool small, bool started)
    {
        if (started) {
            sim_start(*m);
            EXPECT_TRUE(sim_wait_idle(*m));
        }
        std::string error;
        link = com_link_open(*m, 5, 115200, small, &error);
        EXPECT_TRUE(link) << error;
    }
    ComLinkSleep state() const { return com_link_sleep(*link); }
    bool asleep() const { return state().sleeping; }
    // The line's output rate as the host's side sees it.
    speed_t line_speed() const
    {
        termios t{};
        tcgetattr(pty.slave, &t);
        return cfgetospeed(&t);
    }
};

}  // namespace

TEST(ComLinkSleeps, NothingWakesTheThreadWhileNothingHappens)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        Sleeper s(small, true);
        ASSERT_TRUE(eventually([&] { return s.asleep(); }));
        const uint64_t before = s.state().passes;
        // The firmware goes on with its ticks meanwhile. A sleeping thread makes no pass
        // however long the span is; one that looks every few milliseconds makes dozens.
        EXPECT_TRUE(holds_throughout([&] { return s.state().passes == before; },
                                     std::chrono::milliseconds(300),
                                     [&] {
                                         sim_tick(*s.m);
                                         eventually_pause();
                                     }));
        EXPECT_EQ(before, s.state().passes);
    }
}

TEST(ComLinkSleeps, EachCauseWakesTheSleepingThreadAtOnce)
{
    struct Case {
        const char* name;
        bool small;
        std::function<void(Sleeper&)> prepare;  // before the thread goes to sleep
        std::function<void(Sleeper&)> cause;
        std::function<bool(Sleeper&)> served;
    };
    std::future<void> closing;
    Bytes got;
    const auto received = [&](Sleeper& s, size_t n) {
        got = s.pty.receive(n);
        return got.size() >= n;
    };
    const Case cases[] = {
        {"host bytes",
         false,
         {},
         [](Sleeper& s) { s.pty.send(IDENTIFY); },
         [&](Sleeper& s) { return received(s, IDENTIFY_REPLY); }},
        {"host frame",
         true,
         {},
         [](Sleeper& s) {
             s.pty.send(frame({0x12, 0x01, 'I'}));
         },
         [&](Sleeper& s) { return received(s, 6); }},  // ACK and the reply frame
        {"firmware output",
         false,
         {},
         [](Sleeper& s) { sim_input_write(*s.m, IDENTIFY); },  // by the program link
         [&](Sleeper& s) { return received(s, IDENTIFY_REPLY); }},
        {"rate",
         false,
         {},
         [](Sleeper& s) { com_link_set_baud(*s.link, 19200); },
         [](Sleeper& s) { return s.line_speed() == B19200; }},
        {"protocol", true,
         [](Sleeper& s) {
             // Output a small-protocol host has not asked for stays in the ring.
             sim_input_write(*s.m, IDENTIFY);
             ASSERT_TRUE(eventually([&] { return s.m->output.count() == IDENTIFY_REPLY; }));
         },
         [](Sleeper& s) { com_link_set_protocol(*s.link, false); },
         [&](Sleeper& s) { return received(s, IDENTIFY_REPLY); }},
        {"closing",
         false,
         {},
         [&](Sleeper& s) { closing = std::async(std::launch::async, [&] { s.link.reset(); }); },
         [&](Sleeper&) {
             return closing.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sleeper s(c.small, true);
        if (c.prepare)
            c.prepare(s);
        ASSERT_TRUE(eventually([&] { return s.asleep(); }));
        c.cause(s);
        EXPECT_TRUE(eventually([&] { return c.served(s); }));
        if (closing.valid())
            closing.get();
    }
}

// The test is the interpreter (the module is not started): it takes bytes the way the
// firmware does. The host sends more than the mark at which RTS drops, then more than the
// ring holds; each time the thread sleeps until the interpreter's taking gives it room.
TEST(ComLinkSleeps, AHostHeldBackGoesOnAsTheInterpreterTakes)
{
    Sleeper s(false, false);
    Bytes stream(RING_BYTES + 20000);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = uint8_t(i * 7 + i / 251);
    const size_t first = COM_RTS_OFF + 6000;
    // The host writes as the line takes it; a test that fails meanwhile stops it.
    fcntl(s.pty.master, F_SETFL, fcntl(s.pty.master, F_GETFL) | O_NONBLOCK);
    const auto host_sends = [&](size_t from, size_t to) {
        return std::jthread([&s, &stream, from, to](std::stop_token stop) {
            for (size_t at = from; at < to && !stop.stop_requested();) {
                pollfd p{s.pty.master, POLLOUT, 0};
                if (poll(&p, 1, 50) <= 0)
                    continue;
                const ssize_t n = write(s.pty.master, stream.data() + at, to - at);
                if (n > 0)
                    at += size_t(n);
            }
        });
    };
    Bytes got;
    const auto take = [&](size_t n) {
        for (; n > 0 && sim_try_fetch_byte(*s.m); --n)
            got.push_back(s.m->current);
    };

    // Past the mark RTS drops; taken below the low mark it rises at once.
    host_sends(0, first).join();
    ASSERT_TRUE(eventually([&] { return s.m->input.count() == first && s.asleep(); }));
    EXPECT_FALSE(com_link_rts(*s.link));
    take(first - COM_RTS_ON + 1);
    EXPECT_TRUE(eventually([&] { return com_link_rts(*s.link); }));

    // A full ring leaves the rest in the port (a pseudo-terminal has no RTS to stop the
    // host); every byte the interpreter takes lets another in.
    {
        std::jthread host = host_sends(first, stream.size());
        ASSERT_TRUE(eventually(
            [&] { return s.m->input.count() == RING_BYTES && s.pty.unread() > 0 && s.asleep(); }));
        EXPECT_TRUE(eventually([&] {
            take(s.m->input.count());
            return got.size() == stream.size();
        }));
    }
    EXPECT_EQ(stream, got);
    EXPECT_EQ(0u, s.m->input.dropped());
}

// Switched to the small protocol while RTS holds a raw host back (the raw bytes still fill
// the ring): RTS rises, so the host's frames can come.
TEST(ComLinkSleeps, TheSmallProtocolLiftsARawStop)
{
    Sleeper s(false, false);
    const Bytes stream(COM_RTS_OFF + 100, 'x');
    for (size_t at = 0; at < stream.size();) {
        const ssize_t n = write(s.pty.master, stream.data() + at, stream.size() - at);
        if (n > 0)
            at += size_t(n);
    }
    ASSERT_TRUE(eventually([&] { return s.m->input.count() == stream.size() && s.asleep(); }));
    ASSERT_FALSE(com_link_rts(*s.link));
    com_link_set_protocol(*s.link, true);
    EXPECT_TRUE(eventually([&] { return com_link_rts(*s.link); }));
}

// A feed (an upload handed over) holds the port's bytes back; once the interpreter has
// carried the feed out they come in at once, after it.
TEST(ComLinkSleeps, HostBytesHeldByAFeedComeInOnceItIsCarriedOut)
{
    Sleeper s(false, true);
    sim_set_feed(*s.m, IDENTIFY);
    const uint64_t before = s.state().passes;
    s.pty.send(IDENTIFY);
    // Woken by the bytes (they reach the port a little after the write), the thread leaves
    // them there and sleeps again.
    ASSERT_TRUE(
        eventually([&] { return s.state().passes > before && s.pty.unread() == 2 && s.asleep(); }));
    sim_feed_chunk(*s.m);  // the program's timer
    EXPECT_EQ(2 * IDENTIFY_REPLY, s.pty.receive(2 * IDENTIFY_REPLY).size());
}

// A frame that stops halfway is dropped when its time-out runs out, with no byte to wake the
// thread: the thread sleeps without a limit only after that.
TEST(ComLinkSleeps, AnUnfinishedFrameTimesOutWhileTheThreadWaits)
{
    Sleeper s(true, true);
    s.pty.send(frame({0x12, 0x03, 'D', 64, 1}));  // time-out 10 ms: the next tick
    ASSERT_EQ(Bytes{0x06}, s.pty.receive(1));
    // The bytes reach the port a little after the write: the thread has woken for them when
    // it has made passes since.
    const uint64_t before = s.state().passes;
    s.pty.send({0x12, 0x07, 'x'});
    ASSERT_TRUE(
        eventually([&] { return s.state().passes > before && s.pty.unread() == 0 && s.asleep(); }));
    s.pty.send(frame({0x12, 0x01, 'P'}));
    Bytes want = {0x06};
    const Bytes info = frame({0x12, 0x03, 0x40, 0x40, 1});
    want.insert(want.end(), info.begin(), info.end());
    EXPECT_EQ(want, s.pty.receive(want.size()));
}

// A port that hangs up (readable all the time) has gone: the thread tells the module's
// observer once, then sleeps until the link is closed, which wakes it at once.
TEST(ComLinkSleeps, APortThatHungUpIsToldOnceAndLeftAlone)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        struct Gone : SimObserver {
            std::atomic<int> told{0};
            std::atomic<int> port{0};
            void on_port_gone(int p) override
            {
                port = p;
                ++told;
            }
        } gone;  // outlives the module
        Sleeper s(small, true);
        s.m->observer = &gone;
        ASSERT_TRUE(eventually([&] { return s.asleep(); }));
        EXPECT_FALSE(com_link_lost(*s.link));
        s.pty.hang_up();
        ASSERT_TRUE(eventually([&] { return gone.told > 0 && s.asleep(); }));
        EXPECT_TRUE(com_link_lost(*s.link));
        EXPECT_EQ(5, gone.port);
        const uint64_t before = s.state().passes;
        EXPECT_TRUE(holds_throughout([&] { return s.state().passes == before; },
                                     std::chrono::milliseconds(300)));
        EXPECT_EQ(1, gone.told);
        auto closing = std::async(std::launch::async, [&] { s.link.reset(); });
        EXPECT_EQ(std::future_status::ready, closing.wait_for(EVENTUALLY_DEADLINE));
    }
}
