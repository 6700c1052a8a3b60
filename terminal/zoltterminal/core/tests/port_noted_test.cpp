// A line whose note says it still carries an earlier program's bytes: the terminal's port opens
// at the note's rate, and its reader gives the line their time there before anything of the
// terminal's goes (a queued send, the small protocol's requests); only then does the port run at
// the rate it was opened for. What the user ends ends the wait without waiting for the line.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eventually.h"
#include "seriallink/line_note.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A write of the terminal's: the line's rate and the notes' clock as it was made.
struct Write {
    int rate = 0;
    int64_t at_ms = 0;
};

// A terminal on a pseudo-terminal whose note says the line is busy at `rate` for busy_ms more
// (an earlier program's raw send still on its way). It keeps the rate and time of each of its
// writes and what its port says of the line, with the line's rate as it was said.
struct NotedTerminal {
    PtyPair pty;
    PtyTempDir dir;
    ReportInbox inbox;
    TermLogs logs;
    std::unique_ptr<Port> port;
    int64_t busy_until = 0;  // the notes' clock

    std::mutex mu;
    std::vector<Write> writes;
    std::vector<std::string> notices;
    std::vector<int> rates_said;  // the line's rate when each notice came

    NotedTerminal(int rate, int busy_ms)
    {
        port = std::make_unique<Port>(port_options_on_pty(pty, dir, true));
        PortReports r = inbox.reports();
        r.notice = [this](const std::string& text) {
            std::lock_guard lock(mu);
            notices.push_back(text);
            rates_said.push_back(pty.baud());
        };
        port->SetReports(r);
        port->SetWriteObserver([this](size_t) {
            std::lock_guard lock(mu);
            writes.push_back({pty.baud(), line_note_now_ms()});
        });
        busy_until = note_busy_line(pty, dir, rate, busy_ms);
    }

    uint64_t send(const Bytes& b) { return logs_queue_send(logs, *port, b.data(), b.size()); }
    bool reported(uint64_t ticket)
    {
        for (const SendReport& r : inbox.sent)
            if (r.finished && r.covers(ticket))
                return true;
        return false;
    }
    bool said()
    {
        std::lock_guard lock(mu);
        return !notices.empty();
    }
};

// Whether another program could open the line now.
bool line_free(PtyPair& pty, PtyTempDir& dir)
{
    Port other(port_options_on_pty(pty, dir, false));
    return other.Open(3, 115200);
}

// Raw, a send queued at once is the terminal's first byte; in the small protocol its first
// request for the module's output is. Either comes after the line's time, at the terminal's
// rate; meanwhile the port is at the note's rate, and the user is told why nothing goes.
TEST(PortNoted, TheLinesBytesGoFirstAtTheirRate)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        // Long enough to be told (a wait of under 2 s goes unsaid).
        NotedTerminal t(2400, 2500);
        SmallModule module(t.pty, !small);
        t.port->SetSmallProtocol(small);
        ASSERT_TRUE(t.port->Open(3, 115200)) << t.port->LastError();
        const Bytes hello = text_bytes("hello");
        const uint64_t ticket = t.send(hello);
        ASSERT_TRUE(t.inbox.pump_until(t.logs, *t.port, [&] { return t.reported(ticket); }));
        EXPECT_TRUE(module.wait_until(
            [&] { return (small ? module.data() : module.host_bytes()) == hello; }));
        EXPECT_EQ(t.logs.data_tx, hello);
        EXPECT_EQ(t.port->Baud(), 115200);
        EXPECT_EQ(t.pty.baud(), 115200);
        t.port->Close();

        std::lock_guard lock(t.mu);
        ASSERT_EQ(t.notices.size(), 1u);
        EXPECT_THAT(t.notices[0], HasSubstr("still carries an earlier program's bytes"));
        EXPECT_THAT(t.notices[0], HasSubstr("at 2400 baud"));
        EXPECT_EQ(t.rates_said[0], 2400) << "the line was waited for at another rate";
        ASSERT_FALSE(t.writes.empty());
        for (const Write& w : t.writes) {
            EXPECT_GE(w.at_ms, t.busy_until) << "a byte went while the line was busy";
            EXPECT_EQ(w.rate, 115200);
        }
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

enum class End { STOP, CLOSE, LEND, PORT_END };

// Twenty seconds of a slow line: each end comes long before the line's time is up, and ends the
// wait without it. Nothing of the terminal's reaches the line, and the note stays for the next
// program. A Stop drops the send queued meanwhile at once, and the port keeps waiting at the
// note's rate; the others leave the line free.
TEST(PortNoted, WhatTheUserEndsEndsTheWait)
{
    const std::pair<const char*, End> cases[] = {
        {"Stop", End::STOP},
        {"closed", End::CLOSE},
        {"lent", End::LEND},
        {"the port's end with the window's", End::PORT_END},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        NotedTerminal t(1200, 20000);
        SmallModule module(t.pty, true);
        t.port->SetSmallProtocol(false);
        ASSERT_TRUE(t.port->Open(3, 115200)) << t.port->LastError();
        const uint64_t ticket = t.send(text_bytes("hello"));
        ASSERT_TRUE(eventually([&] { return t.said(); })) << "the wait did not begin";

        switch (end) {
        case End::STOP:
            t.port->CancelSend();
            ASSERT_TRUE(t.inbox.pump_until(t.logs, *t.port, [&] { return t.reported(ticket); }));
            EXPECT_TRUE(t.inbox.sent.back().cancelled);
            EXPECT_EQ(t.inbox.sent.back().sent, 0u);
            EXPECT_LT(line_note_now_ms(), t.busy_until) << "the Stop waited for the line";
            EXPECT_EQ(t.pty.baud(), 1200) << "the port left the line's rate while it was busy";
            t.port->Close();
            ASSERT_TRUE(eventually([&] { return line_free(t.pty, t.dir); }));
            break;
        case End::CLOSE:
            t.port->Close();
            ASSERT_TRUE(eventually([&] { return line_free(t.pty, t.dir); }));
            break;
        case End::LEND:
            t.port->Lend();
            ASSERT_TRUE(t.inbox.pump_until(t.logs, *t.port, [&] { return t.inbox.lent == 1; }));
            EXPECT_TRUE(line_free(t.pty, t.dir));
            break;
        case End::PORT_END: {
            auto ended = std::async(std::launch::async, [&] { t.port.reset(); });
            ASSERT_EQ(ended.wait_for(EVENTUALLY_DEADLINE), std::future_status::ready);
            EXPECT_TRUE(line_free(t.pty, t.dir));
            break;
        }
        }
        EXPECT_LT(line_note_now_ms(), t.busy_until) << "the end waited for the line";
        t.port.reset();
        EXPECT_TRUE(holds_throughout([&] { return module.host_bytes().empty(); },
                                     std::chrono::milliseconds(50)));
        {
            std::lock_guard lock(t.mu);
            EXPECT_THAT(t.writes, IsEmpty());
        }
        LineNote note;
        ASSERT_TRUE(port_note(t.dir, note));
        EXPECT_EQ(note.busy_until_ms, t.busy_until) << "the note no longer says the line is busy";
        EXPECT_EQ(note.rate, 1200);
    }
}

// The voluntary switches of the thread named `name` so far (how often it went to sleep): -1
// when there is no such thread.
long thread_sleeps(const std::string& name)
{
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (!std::getline(comm, line) || line != name)
            continue;
        std::ifstream status(task.path() / "status");
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                return std::stol(line.substr(line.find(':') + 1));
    }
    return -1;
}

// While the line is given its time, the reader sleeps: what wakes it and stops nothing (a send
// queued meanwhile) is taken, and the wait sleeps on until the line's time or an end.
TEST(PortNoted, TheReaderSleepsWhileTheLineIsGivenItsTime)
{
    NotedTerminal t(1200, 20000);
    t.port->SetSmallProtocol(false);
    ASSERT_TRUE(t.port->Open(3, 115200)) << t.port->LastError();
    ASSERT_TRUE(eventually([&] { return t.said(); })) << "the wait did not begin";
    t.send(text_bytes("hello"));
    // A moment for the wake-up to come and be taken, then a second and a half of the wait: a
    // wait that asks every 10 ms goes to sleep some 150 times meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long before = thread_sleeps("com reader");
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const long slept = thread_sleeps("com reader") - before;
    EXPECT_LT(line_note_now_ms(), t.busy_until);
    EXPECT_LT(slept, 20) << "the reader woke every few milliseconds";
    t.port->Close();
}

// The line's far end closes while the line is given its time (an adapter pulled out): the wait
// ends there and the port says so, and the send queued meanwhile is reported long before the
// line's time, not sent. The next opening starts without it.
TEST(PortNoted, ThePortsEndEndsTheWait)
{
    NotedTerminal t(1200, 20000);
    t.port->SetSmallProtocol(false);
    ASSERT_TRUE(t.port->Open(3, 115200)) << t.port->LastError();
    EXPECT_FALSE(t.port->LineLost());
    const uint64_t ticket = t.send(text_bytes("hello"));
    ASSERT_TRUE(eventually([&] { return t.said(); })) << "the wait did not begin";
    t.pty.close_master();
    ASSERT_TRUE(t.inbox.pump_until(t.logs, *t.port,
                                   [&] { return t.inbox.lost == 1 && t.reported(ticket); }));
    EXPECT_LT(line_note_now_ms(), t.busy_until) << "the wait outlasted the port";
    EXPECT_TRUE(t.port->LineLost());
    EXPECT_EQ(t.inbox.sent.back().sent, 0u);
    t.port->Close();
    EXPECT_FALSE(t.port->Open(3, 115200));  // the pseudo-terminal has gone for good
    EXPECT_FALSE(t.port->LineLost());
    LineNote note;
    ASSERT_TRUE(port_note(t.dir, note));
    EXPECT_EQ(note.busy_until_ms, t.busy_until) << "the note no longer says the line is busy";
}

// Where the line's note can be written nowhere (a file stands where its folders go), the user is
// told once each time the port opens, not once for every send.
TEST(PortNoted, ANoteThatCannotBeWrittenIsSaidOnceAnOpening)
{
    PtyPair pty;
    PtyTempDir dir;
    std::ofstream(dir / "state") << "a file where a folder goes";
    ReportInbox inbox;
    TermLogs logs;
    Port port(port_options_on_pty(pty, dir, true));
    std::mutex mu;
    std::vector<std::string> notices;
    PortReports r = inbox.reports();
    r.notice = [&](const std::string& text) {
        std::lock_guard lock(mu);
        notices.push_back(text);
    };
    port.SetReports(r);
    port.SetSmallProtocol(false);
    // A memory record of 40 bytes: a send of it is noted.
    Bytes record = {0x1B, '&', 'E', 0, 0, 40, 0, 'W'};
    record.insert(record.end(), 40, 0x55);
    const auto said = [&] {
        std::lock_guard lock(mu);
        for (const std::string& n : notices)
            EXPECT_THAT(n, HasSubstr("cannot be written"));
        return notices.size();
    };
    for (const int opening : {1, 2}) {
        ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
        for (int send = 0; send < 3; ++send) {
            const uint64_t ticket = logs_queue_send(logs, port, record.data(), record.size());
            ASSERT_TRUE(inbox.pump_until(logs, port, [&] {
                for (const SendReport& s : inbox.sent)
                    if (s.covers(ticket))
                        return true;
                return false;
            }));
        }
        EXPECT_EQ(said(), size_t(opening));
        port.Close();
        ASSERT_TRUE(eventually([&] { return line_free(pty, dir); }));
    }
}

}  // namespace
