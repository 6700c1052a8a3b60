#include "hardcopy/core/hc_port_open.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "eventually.h"
#include "hardcopy/core/hc_link.h"
#include "hardcopy/core/hc_receive.h"
#include "hc_replies.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "support/pty_module.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

TEST(HcPortOpen, HandshakeAndBlockSizeFollowThePortsKind)
{
    PortList ports;
    const int rows[][3] = {{PORT_KIND_SERIAL, 3, 1},
                           {PORT_KIND_CDC, 12, 0},
                           {PORT_KIND_PROGRAMMER, PORT_PROGRAMMER, 0}};
    for (const auto& r : rows) {
        PortEntry e;
        e.kind = r[0];
        e.number = r[1];
        e.handshake_allowed = r[2];
        ports.rows.push_back(e);
    }
    struct Case {
        int port;
        int handshake, block_size;
    };
    const Case cases[] = {
        {3, 1, 3}, {12, 0, 64}, {PORT_PROGRAMMER, 0, 3}, {7, 1, 3},  // not in the list
    };
    for (const Case& c : cases) {
        PortConfig pc;
        pc.handshake = -1;
        pc.block_size = -1;
        hc_port_settings(ports, c.port, pc);
        EXPECT_EQ(pc.handshake, c.handshake) << c.port;
        EXPECT_EQ(pc.block_size, c.block_size) << c.port;
    }
}

// A busy port is tried again for a while; once a terminal has asked for it (it lets go when its
// packet in flight has gone, however slow), for much longer.
TEST(HcPortOpen, ABusyPortIsTriedAgainWhileATerminalLetsGoOfIt)
{
    const struct {
        int tries;
        bool asked;
        HcOpenFailed then;
    } CASES[] = {
        {1, false, HcOpenFailed::RETRY_LATER},
        {HC_PORT_TRIES_UNASKED - 1, false, HcOpenFailed::RETRY_LATER},
        {HC_PORT_TRIES_UNASKED, false, HcOpenFailed::GIVE_UP},
        {1, true, HcOpenFailed::RETRY_LATER},
        {HC_PORT_TRIES_UNASKED, true, HcOpenFailed::RETRY_LATER},
        {HC_PORT_TRIES_ASKED - 1, true, HcOpenFailed::RETRY_LATER},
        {HC_PORT_TRIES_ASKED, true, HcOpenFailed::GIVE_UP},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(hc_port_open_failed(c.tries, c.asked), c.then) << c.tries << " " << c.asked;
    // A terminal lets go within its packet's attempts (about 5 s): far inside the wait.
    EXPECT_GE(HC_PORT_TRIES_ASKED * HC_PORT_RETRY_MS, 60000);
}

TEST(HcPortOpen, TheReadoutPortIsLeftOpenAtTheChosenRate)
{
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.com.close_pause_ms = 0;
    ModuleLink ml{.pc = &pc};
    const HcPortOpened opened = hc_port_open_readout(ml, 3, 9600);
    EXPECT_TRUE(opened.open) << com_last_error(pc);
    EXPECT_TRUE(opened.high_rate);
    EXPECT_TRUE(com_is_open(pc));
    EXPECT_EQ(pc.open_baud, 9600);
    com_close(pc);

    PortConfig none = link_on_pty(LinkSetup{}, pty, dir);
    none.com.close_pause_ms = 0;
    ModuleLink missing_ml{.pc = &none};
    const HcPortOpened missing = hc_port_open_readout(missing_ml, 9, 9600);
    EXPECT_FALSE(missing.open);
    EXPECT_FALSE(missing.high_rate);
}

// The viewer's port on a pseudo-terminal whose note says an earlier program's raw send is still
// on the line. It keeps the line's rate and the notes' clock at each of its writes, and what the
// link says, with the line's rate as it was said.
struct NotedLine {
    struct Write {
        int rate = 0;
        int64_t at_ms = 0;
    };
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(HC_PORT_SETUP, pty, dir);
    ModuleLink ml{.pc = &pc};
    int64_t busy_until = 0;  // the notes' clock
    std::vector<Write> writes;
    std::vector<std::string> notices;
    std::vector<int> rates_said;

    NotedLine()
    {
        pc.handshake = 0;  // a pseudo-terminal has no modem lines
        pc.com.close_pause_ms = 0;
        pc.dev.write_observer = [this, noted = pc.dev.write_observer](size_t n) {
            writes.push_back({pty.baud(), line_note_now_ms()});
            noted(n);
        };
        ml.notice = [this](const std::string& text) {
            notices.push_back(text);
            rates_said.push_back(pty.baud());
        };
    }
    ~NotedLine() { com_close(pc); }

    // The earlier program's note: the line is busy at rate for busy_ms more.
    void note(int rate, int busy_ms)
    {
        ASSERT_TRUE(com_open(pc, 3, rate)) << com_last_error(pc);
        LineNote n;
        n.rate = rate;
        n.boot = line_note_boot();
        n.device = pc.opened.rdev;
        n.made_ns = pc.opened.made_ns;
        busy_until = line_note_now_ms() + busy_ms;
        n.busy_until_ms = busy_until;
        std::string why;
        ASSERT_TRUE(line_note_store(pc, n, &why)) << why;
        com_close(pc);
    }
};

// The port opens at the note's rate and stays there for the line's time, which the user is told;
// only then is it tried at 230400 and opened at the chosen rate, and the read-out's first request
// goes after the line's time, at that rate. The screen arrives.
TEST(HcPortOpen, ABusyLineIsGivenItsTimeAtItsRateBeforeTheReadout)
{
    NotedLine line;
    // Long enough to be told (a wait of under 2 s goes unsaid).
    line.note(2400, 2500);
    const int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[size_t(row)];
    HcPlan plan;
    ASSERT_TRUE(hc_plan(m, HC_PLAN_VIEWER, plan));
    FakeModule module(line.pty, [&](ModuleSide& s) {
        if (!s.expect({0x1B, '?'}, int(EVENTUALLY_DEADLINE.count())))
            return;
        s.write(hc_test_identification(m, row));
        s.expect(plan.request);
        s.write(hc_test_reply(plan.cfg, row, 0));
    });

    const HcPortOpened opened = hc_port_open_readout(line.ml, 3, 9600);
    ASSERT_TRUE(opened.open) << com_last_error(line.pc);
    EXPECT_FALSE(opened.stopped);
    EXPECT_TRUE(opened.high_rate);
    EXPECT_GE(line_note_now_ms(), line.busy_until) << "the line's time was not given";
    EXPECT_EQ(line.pty.baud(), 9600);
    ASSERT_EQ(line.notices.size(), 1u);
    EXPECT_THAT(line.notices[0], HasSubstr("still carries an earlier program's bytes"));
    EXPECT_THAT(line.notices[0], HasSubstr("at 2400 baud"));
    EXPECT_EQ(line.rates_said[0], 2400) << "the line was waited for at another rate";

    const HcReceived got =
        hc_receive(line.ml, {.baud = 9600, .fast_receive = false, .high_rate = opened.high_rate});
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(got.outcome, HcOutcome::DONE) << hc_outcome_text(got);
    ASSERT_FALSE(line.writes.empty());
    for (const NotedLine::Write& w : line.writes) {
        EXPECT_GE(w.at_ms, line.busy_until) << "a request went while the line was busy";
        EXPECT_EQ(w.rate, 9600);
    }
}

// A stop while the line is given its time (twenty seconds of a slow line) ends the wait at once:
// the port is closed, nothing went, the fast rates were not tried, and the note stays for the
// next program.
TEST(HcPortOpen, AStopEndsTheWaitForABusyLine)
{
    NotedLine line;
    line.note(1200, 20000);
    std::atomic<bool> stop{false};
    line.ml.stop = &stop;
    // Stopped while it waits (the user is told of the wait before it begins).
    line.ml.notice = [&](const std::string&) { stop = true; };

    const HcPortOpened opened = hc_port_open_readout(line.ml, 3, 9600);
    EXPECT_TRUE(opened.stopped);
    EXPECT_FALSE(opened.open);
    EXPECT_FALSE(opened.high_rate);
    EXPECT_TRUE(stop.load()) << "the wait did not begin";
    EXPECT_LT(line_note_now_ms(), line.busy_until) << "the stop waited for the line";
    EXPECT_FALSE(com_is_open(line.pc));
    EXPECT_THAT(line.writes, IsEmpty());
    EXPECT_NE(line.pty.baud(), 230400) << "the fast rates were tried";

    ASSERT_TRUE(com_open(line.pc, 3, 1200));
    LineNote after;
    ASSERT_TRUE(line_note_load(line.pc, after));
    EXPECT_EQ(after.busy_until_ms, line.busy_until);
    EXPECT_EQ(after.rate, 1200);
}

// The line's far end closes while the line is given its time (an adapter pulled out): the wait
// ends there, long before the line's time; the port is left closed, the fast rates are not tried
// and the note stays for the next program.
TEST(HcPortOpen, ThePortsEndEndsTheWaitForABusyLine)
{
    NotedLine line;
    line.note(1200, 20000);
    line.ml.notice = [&](const std::string&) { line.pty.close_master(); };

    const HcPortOpened opened = hc_port_open_readout(line.ml, 3, 9600);
    EXPECT_TRUE(opened.lost);
    EXPECT_FALSE(opened.stopped);
    EXPECT_FALSE(opened.open);
    EXPECT_FALSE(opened.high_rate);
    EXPECT_LT(line_note_now_ms(), line.busy_until) << "the wait outlasted the port";
    EXPECT_FALSE(com_is_open(line.pc));
    EXPECT_THAT(line.writes, IsEmpty());
}

}  // namespace
