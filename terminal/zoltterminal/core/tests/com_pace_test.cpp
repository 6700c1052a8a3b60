// How often the reader thread asks a module in the small protocol when nobody does anything,
// and that whatever the user does ends its pause at once.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "seriallink/ask_pace.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using namespace std::chrono;

namespace {

const Bytes BUFFER_REQUEST = hex("12 01 53 66");

// A pause no test could wait out: whatever gets through came because the wait was ended.
constexpr int FOREVER_MS = 3600 * 1000;

struct Terminal {
    PtyPair pty;
    PtyTempDir dir;
    ReportInbox inbox;  // the reader posts into it until the port has gone
    TermLogs logs;
    Port port;

    explicit Terminal(AskPace pace) : port(options(pty, dir, pace))
    {
        port.SetReports(inbox.reports());
    }
    static PortOptions options(const PtyPair& pty, const PtyTempDir& dir, AskPace pace)
    {
        PortOptions o = port_options_on_pty(pty, dir, true);
        o.pace = pace;
        return o;
    }
    bool received(size_t n)
    {
        return inbox.pump_until(logs, port, [&] { return logs.data_rx.size() >= n; });
    }
};

TEST(ComPace, ALeftAloneReaderAsksOnlyAFewTimesASecond)
{
    Terminal t(AskPace{});
    SmallModule module(t.pty);
    ASSERT_TRUE(t.port.Open(3, 115200)) << t.port.LastError();
    ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(BUFFER_REQUEST) >= 2; }));
    // A reader that asks again the moment an answer came sends hundreds in a second.
    const int before = module.frames_seen(BUFFER_REQUEST);
    const auto start = steady_clock::now();
    std::this_thread::sleep_for(1s);  // the time watched, not a wait for anything
    const int asked = module.frames_seen(BUFFER_REQUEST) - before;
    const auto watched = duration_cast<milliseconds>(steady_clock::now() - start).count();
    EXPECT_LE(asked, watched / ASK_IDLE_MS + 2) << "in " << watched << " ms";
    EXPECT_TRUE(module.failures().empty());

    // It still asks: what the module has to say arrives.
    module.queue_output(text_bytes("late"));
    ASSERT_TRUE(t.received(4));
    EXPECT_EQ(t.logs.data_rx, text_bytes("late"));
}

// Each case starts with the reader in a pause it would never end by itself (and, in raw mode,
// waiting for input); what the user does must get through at once all the same.
TEST(ComPace, WhatTheUserDoesEndsThePauseAtOnce)
{
    struct Case {
        const char* name;
        bool raw;
        std::function<void(Terminal&, SmallModule&)> act;
        std::function<bool(Terminal&, SmallModule&)> done;
    };
    const Case cases[] = {
        {"a send, and the answer the module has for it", false,
         [](Terminal& t, SmallModule& m) {
             logs_queue_send(t.logs, t.port, text_bytes("#SV").data(), 3);
             ASSERT_TRUE(m.wait_until([&] { return m.data() == text_bytes("#SV"); }));
             m.queue_output(text_bytes("V1.0"));
         },
         [](Terminal& t, SmallModule&) { return t.received(4); }},
        {"a scan", false, [](Terminal& t, SmallModule&) { ASSERT_TRUE(t.port.StartScan(7, 7)); },
         [](Terminal&, SmallModule& m) {
             return m.wait_until([&] { return m.frames_seen(hex("12 03 41 53 07 B0")) == 1; });
         }},
        {"an address selection", false, [](Terminal& t, SmallModule&) { t.port.SelectAddress(12); },
         [](Terminal&, SmallModule& m) {
             return m.wait_until([&] { return m.frames_seen(hex("12 03 41 53 0C B5")) >= 1; });
         }},
        {"a byte on a raw port", true,
         [](Terminal&, SmallModule& m) { m.queue_output(text_bytes("r")); },
         [](Terminal& t, SmallModule&) { return t.received(1); }},
        {"switching a raw port to the small protocol", true,
         [](Terminal& t, SmallModule& m) {
             // A raw byte first: then the reader waits for more input, which a module in
             // the small protocol never sends unasked.
             m.queue_output(text_bytes("r"));
             ASSERT_TRUE(t.received(1));
             m.set_raw(false);
             m.queue_output(text_bytes("sp"));
             t.port.SetSmallProtocol(true);
         },
         [](Terminal& t, SmallModule&) { return t.received(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Active for an hour after anything, idle from the start: only a wake-up ends a pause.
        Terminal t(AskPace{.busy_ms = 20, .idle_after_ms = FOREVER_MS, .idle_ms = FOREVER_MS});
        SmallModule module(t.pty, c.raw);
        t.port.SetSmallProtocol(!c.raw);
        ASSERT_TRUE(t.port.Open(3, 115200)) << t.port.LastError();
        if (!c.raw) {
            // The first ask is answered; the reader is in its pause (or about to be).
            ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(BUFFER_REQUEST) >= 1; }));
        }
        c.act(t, module);
        EXPECT_TRUE(c.done(t, module));
        EXPECT_TRUE(module.failures().empty());
    }
}

}  // namespace
