// The simulator's COM link on a pseudo-terminal (which has no modem lines: CTS counts as on):
// raw bytes reach the module and its answers come back; bytes that find no room in the input
// ring wait in the port instead of being lost; the small protocol answers at once; closing
// stops the thread before the port closes. The LOM models' link is polled by the program's
// timer: a long stream arrives whole and in order while RTS holds the host back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "eventually.h"
#include "sim_harness.h"
#include "sim_pty.h"
#include "engine/sim_com_link.h"
#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

using PtyLink = SimPty;

// True when a thread of this process with that name sleeps (its state in /proc is 'S').
bool thread_sleeps(const std::string& name)
{
    namespace fs = std::filesystem;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string got;
        std::getline(comm, got);
        if (got != name)
            continue;
        std::ifstream stat(task.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
    }
    return false;
}

}  // namespace

TEST(ComLink, RawBytesInAnswersOut)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    sim_start(*m);
    ASSERT_TRUE(sim_wait_idle(*m));  // powered on: the start clears the input ring
    std::string error;
    ComLinkPtr s = com_link_open(*m, 5, 115200, false, &error);
    ASSERT_TRUE(s) << error;
    EXPECT_TRUE(m->com_open);
    pty.send({27, '?'});
    EXPECT_EQ(9u, pty.receive(9).size());
    s.reset();
    EXPECT_FALSE(m->com_open);
    sim_stop(*m);
}

// An upload record that does not fit, sent with the closing record in one go: the link may
// take the overflow's 'E' from the output ring before the restart or after it; either way
// the host gets it once, and nothing for the closing record (the identification that
// follows comes next).
TEST(ComLink, AnOverflowAnsweredJustBeforeTheRestartReachesTheHost)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    sim_start(*m);
    ASSERT_TRUE(sim_wait_idle(*m));
    ComLinkPtr s = com_link_open(*m, 5, 115200, false);
    ASSERT_TRUE(s);
    const uint64_t before = sim_power_on_count(*m);
    pty.send({0x1B, 0x26, 0x45, 0xFE, 0x7F, 0x04, 0x00, 0x57, 0x01, 0x02,
              0x03, 0x04, 0x1B, 0x26, 0x45, 0x00, 0x00, 0x00, 0x00, 0x4A});
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(*m) > before; }));
    pty.send({27, '?'});
    EXPECT_EQ((Bytes{0x45, 0xFF, 0xFF, 0x48, 0xF0, 0x00, 0x80, 0x00, 0x01, 0x42}), pty.receive(10));
}

TEST(ComLink, BytesWithoutRoomWaitInThePort)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);  // not started: nothing takes from the input ring
    m->input.write(Bytes(RING_BYTES - 10, ' '));
    ComLinkPtr s = com_link_open(*m, 5, 9600, false);
    ASSERT_TRUE(s);
    Bytes data(50);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    pty.send(data);
    EXPECT_TRUE(eventually([&] { return m->input.count() == RING_BYTES; }));
    EXPECT_EQ(0u, m->input.dropped());
    // The test is the interpreter: as it takes the ring's bytes, the rest comes in.
    Bytes got;
    ASSERT_TRUE(eventually([&] {
        while (sim_try_fetch_byte(*m))
            if (m->current != ' ' || !got.empty())
                got.push_back(m->current);
        return got.size() >= data.size();
    }));
    EXPECT_EQ(data, got);
}

TEST(ComLink, SmallProtocolAndSwitchingModes)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    ComLinkPtr s = com_link_open(*m, 5, 115200, true);
    ASSERT_TRUE(s);
    pty.send({0x12, 0x01, 'S', 0x12 + 0x01 + 'S'});
    EXPECT_EQ((Bytes{0x06, 0x11, 0x00, 0x11}), pty.receive(4));
    com_link_set_protocol(*s, false);
    sim_reply_bytes(*m, Bytes{'o', 'k'});
    EXPECT_EQ((Bytes{'o', 'k'}), pty.receive(2));
}

// A host that asks in the small protocol and never reads: the module's answers fill the line
// and its write waits for room, for as long as the link's write time-out (a minute). Closing
// the link (the window closes) ends that wait at once instead.
TEST(ComLink, ClosingEndsAnAnswersWaitForAHostThatDoesNotRead)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    ComLinkPtr s = com_link_open(*m, 5, 115200, true);
    ASSERT_TRUE(s);
    ASSERT_EQ(fcntl(pty.master, F_SETFL, O_NONBLOCK), 0);
    const Bytes ask = {0x12, 0x01, 'S', 0x12 + 0x01 + 'S'};
    // Asks until the module's thread sleeps while it writes an answer: the only sleep of a
    // write is the wait for room on the line.
    ASSERT_TRUE(eventually([&] {
        for (int i = 0; i < 64; ++i)
            (void)!write(pty.master, ask.data(), ask.size());
        return com_link_sleep(*s).writing && thread_sleeps("com link") &&
               com_link_sleep(*s).writing;
    }));
    std::atomic<bool> closed{false};
    std::thread closing([&] {
        s.reset();
        closed = true;
    });
    // A wait the close did not end would last the write time-out, beyond this deadline.
    EXPECT_TRUE(eventually([&] { return closed.load(); }));
    closing.join();
    EXPECT_FALSE(m->com_open);
}

TEST(ComLink, AMissingPortIsReported)
{
    // A system without serial ports and an empty port table: COM7 is nowhere.
    SimTempDir root;
    const std::string table = root.at("ports.ini");
    unsetenv("DMS_COM7");
    setenv("DMS_SYS_ROOT", root.path.c_str(), 1);
    setenv("DMS_PORT_TABLE", table.c_str(), 1);
    auto m = sim_create(SIM_ZOLT436_D);
    std::string error;
    EXPECT_FALSE(com_link_open(*m, 7, 9600, false, &error));
    EXPECT_FALSE(m->com_open);
    EXPECT_EQ("COM7: no device is known under this number (the port table is " + table + ")",
              error);
    unsetenv("DMS_SYS_ROOT");
    unsetenv("DMS_PORT_TABLE");
}

TEST(ComLink, EveryPowerOnLeavesTheSmallProtocolAsItStarts)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    m->rs485_address = 3;
    sim_start(*m);
    ASSERT_TRUE(sim_wait_idle(*m));
    ComLinkPtr s = com_link_open(*m, 5, 115200, true);
    ASSERT_TRUE(s);
    const Bytes select = {0x12, 0x03, 'A', 'S', 3, uint8_t(0x12 + 3 + 'A' + 'S' + 3)};
    const Bytes params = {0x12, 0x01, 'P', 0x12 + 0x01 + 'P'};
    const Bytes power_on_params = {0x06, 0x12, 0x03, 0x40, 0x40, 0xC8, 0x5D};
    // A deselected module ignores the request; only the select frame is answered.
    pty.send(params);
    pty.send(select);
    EXPECT_EQ(Bytes{0x06}, pty.receive(1));
    pty.send(params);
    EXPECT_EQ(power_on_params, pty.receive(7));
    pty.send({0x12, 0x03, 'D', 0, 250, uint8_t(0x12 + 3 + 'D' + 250)});
    EXPECT_EQ(Bytes{0x06}, pty.receive(1));
    // The new values, then (in the same write, so read with them) a half frame; then the
    // module restarts ('J' of an upload, the menu's reset).
    Bytes half = params;
    half.insert(half.end(), {0x12, 0x07, 'x'});
    pty.send(half);
    EXPECT_EQ((Bytes{0x06, 0x12, 0x03, 0x40, 0x00, 250, uint8_t(0x12 + 3 + 0x40 + 250)}),
              pty.receive(7));
    ASSERT_TRUE(eventually([&] { return pty.unread() == 0; }));
    const uint64_t before = sim_power_on_count(*m);
    m->input.write(Bytes{27, '&', 'E', 0, 0, 0, 0, 'J'});
    sim_wake(*m);
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(*m) > before; }));
    ASSERT_TRUE(sim_wait_idle(*m));
    EXPECT_EQ(0u, m->output.count());
    pty.send(params);  // deselected again, and parsed from the frame's start
    pty.send(select);
    EXPECT_EQ(Bytes{0x06}, pty.receive(1));
    pty.send(params);
    EXPECT_EQ(power_on_params, pty.receive(7));
}

// An upload handed to the module (a feed) restarts it at its end. A host that talks in the
// small protocol meanwhile is answered only after the restart, so that neither its frame nor
// the answer is lost with the input ring; and the output it asks for right after its command
// holds the answer, however late the interpreter comes to it. The test is the timer.
TEST(ComLink, AFedUploadKeepsTheHostWaitingInsteadOfLosingItsFrames)
{
    PtyLink pty;
    auto m = sim_create(SIM_ZOLT436_D);
    sim_start(*m);
    ASSERT_TRUE(sim_wait_idle(*m));
    ComLinkPtr s = com_link_open(*m, 5, 115200, true);
    ASSERT_TRUE(s);
    const uint64_t before = sim_power_on_count(*m);
    sim_set_feed(*m, Bytes{27, '&', 'E', 0, 0, 0, 0, 'J'});  // an upload's closing record
    const Bytes identify = {0x11, 0x02, 27, '?', uint8_t(0x11 + 2 + 27 + '?')};
    const Bytes fetch = {0x12, 0x01, 'S', 0x12 + 0x01 + 'S'};
    pty.send(identify);
    EXPECT_TRUE(eventually([&] { return pty.unread() == 5; }));  // left in the port
    sim_timer_tick(*m, s.get());
    EXPECT_EQ(Bytes{0x06}, pty.receive(1));
    EXPECT_GT(sim_power_on_count(*m), before);
    pty.send(fetch);
    const Bytes reply = pty.receive(13);
    ASSERT_EQ(13u, reply.size());
    EXPECT_EQ((Bytes{0x06, 0x11, 9, 0xFF, 0xFF}), Bytes(reply.begin(), reply.begin() + 5));
}

// Feeds that the interpreter takes at once, before their mark is set: each still lets the
// port go once it is carried out (a feed left the port held for ever when the interpreter had
// settled before the mark and then waited for input that the hold kept away).
TEST(ComLink, EveryFeedLetsThePortGoOnceCarriedOut)
{
    auto m = sim_create(SIM_LOM436_D);
    sim_start(*m);
    ASSERT_TRUE(sim_wait_idle(*m));
    for (int i = 0; i < 200; ++i) {
        sim_set_feed(*m, Bytes{' '});
        sim_feed_chunk(*m);
        ASSERT_TRUE(eventually([&] { return !sim_feed_holds_input(*m); })) << i;
    }
}

// The test is the program's timer (it polls the link) and the interpreter (it takes from the
// input ring only when it chooses); the host writes a stream longer than the ring.
TEST(ComLinkPolled, ALongStreamArrivesWholeAndInOrderWhileRtsHoldsTheHostBack)
{
    PtyLink pty;
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    auto m = sim_create(SIM_LOM436_D);  // not started: nothing else takes from the input ring
    ComLinkPtr s = com_link_open(*m, 5, 115200, false);
    ASSERT_TRUE(s);
    EXPECT_TRUE(com_link_rts(*s));
    Bytes stream(150000);
    for (size_t i = 0; i < stream.size(); ++i)
        stream[i] = uint8_t(i * 7 + i / 251);
    std::jthread host([&](std::stop_token stop) {
        size_t at = 0;
        while (at < stream.size() && !stop.stop_requested()) {
            pollfd p{pty.master, POLLOUT, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = write(pty.master, stream.data() + at, stream.size() - at);
            if (n > 0)
                at += size_t(n);
        }
    });

    // Slices come in up to the mark; then RTS drops and the rest waits in the port.
    ASSERT_TRUE(eventually([&] {
        com_link_poll(*s);
        return !com_link_rts(*s);
    }));
    const size_t held = m->input.count();
    EXPECT_GE(held, COM_RTS_OFF);
    EXPECT_LT(held, COM_RTS_OFF + COM_SLICE);
    ASSERT_TRUE(eventually([&] { return pty.unread() > 0; }));
    com_link_poll(*s);
    EXPECT_EQ(held, m->input.count());
    EXPECT_FALSE(com_link_rts(*s));

    // Taken below the low mark, the host may send again.
    Bytes got;
    m->input.read_into(got, held - COM_RTS_ON + 1);
    com_link_poll(*s);
    EXPECT_TRUE(com_link_rts(*s));
    ASSERT_TRUE(eventually([&] {
        com_link_poll(*s);
        m->input.read_into(got, m->input.count());
        return got.size() >= stream.size();
    }));
    EXPECT_EQ(stream, got);
    EXPECT_EQ(0u, m->input.dropped());
    EXPECT_TRUE(com_link_rts(*s));
}

// While a feed runs the timer moves the feed and the port waits, and it goes on waiting until
// the interpreter has carried the feed out (an upload's restart would clear what came in
// meanwhile); the output goes out all the time. The test plays the interpreter.
TEST(ComLinkPolled, ThePortWaitsUntilAFeedIsCarriedOut)
{
    PtyLink pty;
    auto m = sim_create(SIM_LOM412_B);
    ComLinkPtr s = com_link_open(*m, 5, 19200, false);
    ASSERT_TRUE(s);
    m->output.write(Bytes{'o', 'k'});
    pty.send({1, 2, 3});
    ASSERT_TRUE(eventually([&] { return pty.unread() == 3; }));
    sim_set_feed(*m, Bytes{9, 9});
    sim_timer_tick(*m, s.get());
    EXPECT_EQ(3, pty.unread());
    EXPECT_EQ(2u, m->output.count());
    EXPECT_TRUE(sim_feed_holds_input(*m));
    sim_timer_tick(*m, s.get());
    EXPECT_EQ((Bytes{'o', 'k'}), pty.receive(2));
    EXPECT_EQ(3, pty.unread());
    Bytes in;
    m->input.read_into(in, 1);
    sim_input_settle(*m);  // halfway through the feed
    sim_timer_tick(*m, s.get());
    EXPECT_EQ(3, pty.unread());
    m->input.read_into(in, 1);
    sim_input_settle(*m);
    EXPECT_FALSE(sim_feed_holds_input(*m));
    sim_timer_tick(*m, s.get());
    m->input.read_into(in, m->input.count());
    EXPECT_EQ((Bytes{9, 9, 1, 2, 3}), in);
}

namespace {

// Keeps the messages the link gives the simulator's window.
struct MessageLog : SimObserver {
    std::mutex mutex;
    std::vector<std::string> texts;
    void on_message(const std::string& title, const std::string& text) override
    {
        std::lock_guard lock(mutex);
        texts.push_back(title + ": " + text);
    }
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return texts;
    }
};

}  // namespace

// A rate a host asks the module for that the port refuses: the port stays at its rate and the
// window is told, on a link with a thread and on a polled one; a rate it takes is taken.
TEST(ComLinkRate, ARefusedRateStaysAtThePortsRateAndIsNamed)
{
    for (const SimModelId model : {SIM_ZOLT436_D, SIM_LOM412_B}) {
        PtyLink pty;
        auto m = sim_create(model);
        MessageLog log;
        SimObserver* const silent = std::exchange(m->observer, &log);
        std::string error;
        ComLinkPtr s =
            com_link_open(*m, 5, 115200, false, &error, [](int baud) { return baud == 921600; });
        ASSERT_TRUE(s) << error;
        const std::string name(m->model.name);
        auto serve = [&] {
            if (model == SIM_LOM412_B)
                com_link_poll(*s);  // the program's timer
        };
        com_link_set_baud(*s, 921600);
        ASSERT_TRUE(eventually([&] { return serve(), !log.seen().empty(); })) << name;
        EXPECT_EQ(log.seen()[0], "Error: QV " + name +
                                     " simulator: COM5: the port does not take 921600 baud, it "
                                     "stays at 115200 baud");
        EXPECT_EQ(pty.speed(), speed_t(B115200));
        com_link_set_baud(*s, 9600);
        EXPECT_TRUE(eventually([&] { return serve(), pty.speed() == speed_t(B9600); })) << name;
        EXPECT_EQ(log.seen().size(), 1u);
        s.reset();
        m->observer = silent;
    }
}
