// The reader thread with its jobs and reports, against a module on a pty; the test thread
// plays the window.
#include <sys/resource.h>

#include <chrono>
#include <climits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eventually.h"
#include "seriallink/proto_frame.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

class ComReader : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    Port port{port_options_on_pty(pty, dir, true)};
    ReportInbox inbox;
    TermLogs logs;

    void SetUp() override { port.SetReports(inbox.reports()); }
    void open() { ASSERT_TRUE(port.Open(3, 115200)) << port.LastError(); }

    uint64_t send(const Bytes& b) { return logs_queue_send(logs, port, b.data(), b.size()); }
    bool pump(const std::function<bool()>& pred, int ms = int(EVENTUALLY_DEADLINE.count()))
    {
        return inbox.pump_until(logs, port, pred, ms);
    }
    bool report_for(uint64_t ticket)
    {
        for (const SendReport& r : inbox.sent)
            if (r.finished && r.covers(ticket))
                return true;
        return false;
    }
};

std::vector<uint16_t> both_of(const Bytes& b, bool received)
{
    std::vector<uint16_t> out;
    for (uint8_t x : b)
        out.push_back(uint16_t(x | (received ? LOG_RECEIVED : 0)));
    return out;
}

TEST_F(ComReader, ReceivedAndSentBytesReachTheLogsInOrder)
{
    SmallModule module(pty);
    module.queue_output(text_bytes("hello"));
    open();
    ASSERT_TRUE(pump([&] { return logs.data_rx.size() == 5; }));
    EXPECT_EQ(logs.data_both, both_of(text_bytes("hello"), true));

    uint64_t t = send(text_bytes("ABC"));
    ASSERT_TRUE(pump([&] { return report_for(t); }));
    EXPECT_EQ(logs.data_tx, text_bytes("ABC"));
    EXPECT_THAT(logs.data_pending, IsEmpty());
    EXPECT_EQ(module.data(), text_bytes("ABC"));

    module.queue_output(text_bytes("ok"));
    ASSERT_TRUE(pump([&] { return logs.data_rx.size() == 7; }));
    std::vector<uint16_t> want = both_of(text_bytes("hello"), true);
    for (uint16_t v : both_of(text_bytes("ABC"), false))
        want.push_back(v);
    for (uint16_t v : both_of(text_bytes("ok"), true))
        want.push_back(v);
    EXPECT_EQ(logs.data_both, want);
}

TEST_F(ComReader, ALineQueuedDuringAFileSendIsSentAndLogged)
{
    SmallModule module(pty);
    open();
    const Bytes file = pattern_bytes(10 * 1024);
    uint64_t file_ticket = send(file);
    // Queue the line once the file's job is under way.
    ASSERT_TRUE(pump([&] { return !inbox.progress.empty(); }));
    EXPECT_TRUE(inbox.progress.back().covers(file_ticket));
    const Bytes line = text_bytes("#TA");
    uint64_t line_ticket = send(line);
    ASSERT_TRUE(pump([&] { return report_for(file_ticket) && report_for(line_ticket); }, 20000));
    Bytes all = file;
    all.insert(all.end(), line.begin(), line.end());
    EXPECT_EQ(module.data(), all);
    EXPECT_EQ(logs.data_tx, all);
    EXPECT_THAT(logs.data_pending, IsEmpty());
    // The file's report covers the file only: a dialog shown for it closes on its own report.
    for (const SendReport& r : inbox.sent) {
        EXPECT_FALSE(r.covers(file_ticket) && r.covers(line_ticket));
    }
    EXPECT_EQ(inbox.progress.back().done, inbox.progress.back().total);
}

TEST_F(ComReader, CloseDoesNotWaitOutARetryCycle)
{
    SmallModule module(pty);
    module.ignore_frames(-1);  // no module answers: a cycle would last about 5.5 s
    open();
    ASSERT_TRUE(module.wait_until([&] { return module.frames_total() >= 1; }));
    auto start = std::chrono::steady_clock::now();
    port.Close();
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, 3s);  // the cycle has more than 5 s to go
    EXPECT_FALSE(port.IsOpen());
    // Nothing stays locked: the exchange lock is free and another program may open the line.
    EXPECT_TRUE(port.ExchangeLock().try_lock());
    port.ExchangeLock().unlock();
    Port other(port_options_on_pty(pty, dir, false));
    EXPECT_TRUE(other.Open(3, 115200)) << other.LastError();
}

TEST_F(ComReader, JobsQueuedWhileClosedRunAfterTheNextOpen)
{
    SmallModule module(pty);
    uint64_t t = send(text_bytes("queued"));
    EXPECT_TRUE(holds_throughout([&] { return module.data().empty(); }, 50ms));
    open();
    ASSERT_TRUE(pump([&] { return report_for(t); }));
    EXPECT_EQ(module.data(), text_bytes("queued"));
    EXPECT_EQ(logs.data_tx, text_bytes("queued"));
}

TEST_F(ComReader, AFileSendCutByClosingGoesOnAfterReopening)
{
    SmallModule module(pty);
    open();
    const Bytes file = pattern_bytes(20 * 1024);
    uint64_t t = send(file);
    ASSERT_TRUE(pump([&] { return inbox.progress.size() >= 5; }));
    port.Close();
    size_t before = module.data().size();
    EXPECT_LT(before, file.size());
    open();
    ASSERT_TRUE(pump([&] { return report_for(t); }, 20000));
    // Every byte is logged once; the module may have seen the cut packet twice.
    EXPECT_EQ(logs.data_tx, file);
    EXPECT_THAT(logs.data_pending, IsEmpty());
    Bytes got = module.data();
    EXPECT_GE(got.size(), file.size());
    EXPECT_LE(got.size(), file.size() + PORT_PACKET);
    EXPECT_TRUE(std::equal(file.end() - 1000, file.end(), got.end() - 1000));
}

TEST_F(ComReader, RawModeEchoAndSixteenByteWrites)
{
    port.SetSmallProtocol(false);
    SmallModule module(pty, true);
    open();
    uint64_t t = send(pattern_bytes(100));
    ASSERT_TRUE(pump([&] { return report_for(t); }));
    EXPECT_TRUE(module.wait_until([&] { return module.host_bytes().size() == 100; }));
    module.queue_output(pattern_bytes(3000, 7));
    ASSERT_TRUE(pump([&] { return logs.data_rx.size() == 3000; }));
    EXPECT_EQ(logs.data_rx, pattern_bytes(3000, 7));
    // No buffer request ever went out in raw mode.
    EXPECT_EQ(module.host_bytes(), pattern_bytes(100));
}

TEST_F(ComReader, RawIdlePortSleeps)
{
    port.SetSmallProtocol(false);
    open();
    auto cpu_us = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec +
               r.ru_stime.tv_usec;
    };
    // A spinning reader would use every 300 ms it is watched; a blocked one next to nothing
    // once it has opened the line (one of three watches is enough for that).
    long least = LONG_MAX;
    for (int watch = 0; watch < 3 && least >= 60000; ++watch) {
        long before = cpu_us();
        std::this_thread::sleep_for(300ms);  // the time watched, not a wait for anything
        least = std::min(least, cpu_us() - before);
    }
    EXPECT_LT(least, 60000);
}

TEST_F(ComReader, RateChangeReachesTheOpenLine)
{
    port.SetSmallProtocol(false);
    open();
    port.SetBaud(9600);
    SmallModule module(pty, true);
    EXPECT_TRUE(module.wait_until([&] { return pty.baud() == 9600; }));
}

// A rate the port refuses (as an adapter may) leaves the port at the rate it has; the report
// gives that rate back with the reason, and a rate it takes is reported as taken.
TEST(ComReaderRate, ARefusedRateKeepsThePortsRateAndSaysWhy)
{
    PtyPair pty;
    PtyTempDir dir;
    PortOptions o = port_options_on_pty(pty, dir, true);
    o.refuses_rate = [](int baud) { return baud == 921600; };
    Port port(o);
    ReportInbox inbox;
    TermLogs logs;
    port.SetReports(inbox.reports());
    port.SetSmallProtocol(false);
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    const struct {
        int asked;
        int rate;
        const char* message;
    } CASES[] = {{921600, 115200, "the port does not take 921600 baud"},
                 {230400, 230400, ""},
                 {921600, 230400, "the port does not take 921600 baud"}};
    for (const auto& c : CASES) {
        const size_t before = inbox.rates.size();
        port.SetBaud(c.asked);
        ASSERT_TRUE(inbox.pump_until(logs, port, [&] { return inbox.rates.size() > before; }));
        const RateReport& r = inbox.rates.back();
        EXPECT_EQ(r.asked, c.asked);
        EXPECT_EQ(r.rate, c.rate) << c.asked;
        EXPECT_EQ(r.taken, c.asked == c.rate);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(port.Baud(), c.rate);
        EXPECT_EQ(pty.baud(), c.rate);
    }
    // Reopened after a hand-over, the port opens at once at the rate it kept.
    port.Close();
    EXPECT_TRUE(port.Open(3, port.Baud())) << port.LastError();
    EXPECT_FALSE(port.Open(3, 921600));
    EXPECT_TRUE(port.RateRefused());
    port.Close();
}

}  // namespace

namespace {

TEST_F(ComReader, ScanListsTheModulesOnTheLine)
{
    SmallModule module(pty);
    module.set_addresses({7, 12});
    open();
    ASSERT_TRUE(port.StartScan(6, 12));
    ASSERT_TRUE(pump([&] { return !inbox.scans.empty(); }, 20000));
    EXPECT_THAT(inbox.scans[0], ::testing::ElementsAre("7: QV Zolt 450 #7", "12: QV Zolt 450 #12"));
    // Found entries were reported as they came, between the probes.
    std::vector<std::string> live;
    for (const ScanProgress& p : inbox.scan_progress)
        if (!p.entry.empty())
            live.push_back(p.entry);
    EXPECT_EQ(live, inbox.scans[0]);
    EXPECT_EQ(inbox.scan_progress.back().address, 12);
    // The answers are not received data.
    EXPECT_THAT(logs.data_rx, IsEmpty());
    EXPECT_EQ(module.frames_seen(hex("12 03 41 53 07 B0")), 1);

    // Selecting: acknowledged by the module at 12.
    port.SelectAddress(12);
    ASSERT_TRUE(pump([&] { return !inbox.selections.empty(); }));
    EXPECT_EQ(inbox.selections[0], std::make_pair(12, true));
}

TEST_F(ComReader, StopEndsTheScanAndAStaleStopDoesNotEndTheNext)
{
    SmallModule module(pty);
    module.set_addresses({1, 2, 9});
    open();
    port.CancelScan();  // left over: the next scan clears it
    ASSERT_TRUE(port.StartScan(1, 12));
    ASSERT_TRUE(pump(
        [&] { return !inbox.scan_progress.empty() && !inbox.scan_progress.back().entry.empty(); },
        20000));
    port.CancelScan();
    ASSERT_TRUE(pump([&] { return !inbox.scans.empty(); }, 20000));
    EXPECT_GE(inbox.scans[0].size(), 1u);
    EXPECT_LT(inbox.scans[0].size(), 3u);
    EXPECT_EQ(inbox.scans[0][0], "1: QV Zolt 450 #1");
    // Without the small protocol there is no scan.
    port.SetSmallProtocol(false);
    EXPECT_FALSE(port.StartScan());
}

TEST_F(ComReader, AnUnansweredSelectionIsReported)
{
    SharedFakeClock clock;  // 10 unanswered attempts without real waiting
    SmallModule module(pty);
    module.set_addresses({7});
    open();
    port.SelectAddress(44);
    ASSERT_TRUE(pump([&] { return !inbox.selections.empty(); }));
    EXPECT_EQ(inbox.selections[0], std::make_pair(44, false));
    module.wait_until([&] { return module.frames_seen(hex("12 03 41 53 2C D5")) >= PORT_RETRIES; });
    EXPECT_EQ(module.frames_seen(hex("12 03 41 53 2C D5")), PORT_RETRIES);
}

}  // namespace
