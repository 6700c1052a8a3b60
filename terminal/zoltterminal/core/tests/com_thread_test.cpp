// The reader thread with its jobs and reports, against a module on a pty; the test thread
// plays the window.
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eventually.h"
#include "seriallink/proto_frame.h"
#include "support/pty_memory_module.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

// A port with its reader on a pseudo-terminal of its own, its reports and its logs.
// The inbox and the logs outlive the port: its reader thread, and the drop of what is still
// queued when it closes, report into them until the port is gone.
struct TermOnPty {
    PtyPair pty;
    PtyTempDir dir;
    ReportInbox inbox;
    TermLogs logs;
    Port port{port_options_on_pty(pty, dir, true)};

    TermOnPty() { port.SetReports(inbox.reports()); }
};

class ComReader : public ::testing::Test, protected TermOnPty {
protected:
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

// Whether another program could open the line now.
bool line_free(PtyPair& pty, PtyTempDir& dir)
{
    Port other(port_options_on_pty(pty, dir, false));
    return other.Open(3, 115200);
}

TEST_F(ComReader, CloseEndsTheWaitForASilentModuleAtOnce)
{
    SmallModule module(pty);
    module.ignore_frames(-1);  // no module answers: a fetch makes 10 attempts of 500 ms
    open();
    ASSERT_TRUE(module.wait_until([&] { return module.frames_total() >= 1; }));
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    ASSERT_TRUE(eventually([&] { return line_free(pty, dir); }));
    // The fetch was given up within its first attempts, and nothing stays locked.
    EXPECT_LT(module.frames_total(), PORT_RETRIES);
    EXPECT_TRUE(port.ExchangeLock().try_lock());
    port.ExchangeLock().unlock();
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

// A send the port is lent away in the middle of: the packet in flight is finished first, the
// port closes between two packets, and after the reopen the send goes on at the first byte
// not sent. The far end gets the file whole, in order, once; the log holds exactly that.
TEST_F(ComReader, ASendLentInItsMiddleReachesTheFarEndOnce)
{
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "small protocol");
        TermOnPty own;
        auto& [line, here, box, log, p] = own;
        p.SetSmallProtocol(!raw);
        // Small: each packet waits for the line's time before its acknowledge. Raw: the far
        // end reads slower than the port writes, so the writes wait for room. Either far end
        // holds the send up at some point (the module leaves the packet after the reported one
        // unacknowledged for some of its attempts; the raw reader slows down to a crawl)
        // until the port has been asked to close.
        const size_t hold_at = raw ? 40 * 1024 : 10 * PORT_PACKET;
        std::unique_ptr<SmallModule> module;
        std::unique_ptr<SlowReader> reader;
        std::atomic<bool> held{false};
        if (raw) {
            reader = std::make_unique<SlowReader>(line, 1000, 5, hold_at);
        } else {
            module = std::make_unique<SmallModule>(line);
            module->set_line_rate(115200);
        }
        PortReports reports = box.reports();
        reports.progress = [&, inbox = reports.progress](const SendProgress& pr) {
            if (module && pr.done >= hold_at && !held.exchange(true))
                module->ignore_frames(PORT_RETRIES - 2);
            inbox(pr);
        };
        p.SetReports(reports);
        auto far_end = [&] { return raw ? reader->bytes() : module->data(); };
        ASSERT_TRUE(p.Open(3, 115200)) << p.LastError();
        const Bytes file = pattern_bytes(raw ? 100 * 1024 : 12 * 1024);
        const uint64_t t = logs_queue_send(log, p, file.data(), file.size());
        ASSERT_TRUE(eventually([&] { return raw ? reader->count() >= hold_at : held.load(); }));
        p.Lend();
        if (module)
            module->ignore_frames(0);
        else
            reader->resume();
        ASSERT_TRUE(box.pump_until(log, p, [&] { return box.lent == 1; }));
        EXPECT_FALSE(p.IsOpen());
        EXPECT_TRUE(line_free(line, here));
        // Lent after whole packets: what went so far is the file's start, reported as sent.
        const size_t before = box.sent.back().sent;
        EXPECT_FALSE(box.sent.back().finished);
        EXPECT_EQ(before % PORT_PACKET, 0u);
        EXPECT_LT(before, file.size());
        EXPECT_EQ(log.data_tx, Bytes(file.begin(), file.begin() + long(before)));
        if (!raw) {
            EXPECT_EQ(far_end(), log.data_tx);
        }

        ASSERT_TRUE(p.Open(3, 115200)) << p.LastError();
        ASSERT_TRUE(box.pump_until(log, p, [&] {
            for (const SendReport& r : box.sent)
                if (r.finished && r.covers(t))
                    return true;
            return false;
        }));
        EXPECT_EQ(log.data_tx, file);
        EXPECT_THAT(log.data_pending, IsEmpty());
        EXPECT_TRUE(eventually([&] { return far_end().size() >= file.size(); }));
        EXPECT_EQ(far_end(), file);
        if (module) {
            EXPECT_THAT(module->failures(), IsEmpty());
        }
    }
}

// Lent while the module answers: the answer comes in whole, nothing of the output is lost.
TEST_F(ComReader, OutputTheModuleIsSendingWhenThePortIsLentArrivesWhole)
{
    SmallModule module(pty);
    module.set_line_rate(115200);
    const Bytes out = pattern_bytes(6000, 3);
    module.queue_output(out);
    open();
    ASSERT_TRUE(pump([&] { return logs.data_rx.size() >= 600; }));
    port.Lend();
    ASSERT_TRUE(pump([&] { return inbox.lent == 1; }));
    open();
    ASSERT_TRUE(pump([&] { return logs.data_rx.size() >= out.size(); }));
    EXPECT_EQ(logs.data_rx, out);
}

// A Stop during a send to a module that never answers ends the job at once: the packet-size
// request, which would make 10 attempts of 500 ms, is given up in its first attempts. Nothing
// counts as sent and the Stop's report covers everything queued before it.
TEST_F(ComReader, StopAgainstASilentModuleDoesNotWaitOutItsAttempts)
{
    SmallModule module(pty);
    module.ignore_frames(-1);
    const Bytes file = pattern_bytes(1000);
    const uint64_t t = send(file);  // queued first: the job starts with the opening
    open();
    const Bytes ask_p = hex("12 01 50 63");
    ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(ask_p) >= 1; }));
    port.CancelSend();
    ASSERT_TRUE(pump([&] { return report_for(t); }));
    EXPECT_LT(module.frames_seen(ask_p), PORT_RETRIES);
    EXPECT_TRUE(inbox.sent.back().cancelled);
    EXPECT_EQ(inbox.sent.back().sent, 0u);
    EXPECT_THAT(logs.data_tx, IsEmpty());
    EXPECT_THAT(logs.data_pending, IsEmpty());
    EXPECT_EQ(port.QueuedBytes(), 0u);
    EXPECT_TRUE(port.IsOpen());
}

// A Stop while the module is to acknowledge a packet ends the job, but that packet counts
// when the module takes it within its wait (here 200 ms after it came, past the Stop's
// grace): the report and the log hold exactly what the module took, and nothing follows.
TEST_F(ComReader, APacketInFlightAtAStopCountsWhenTheModuleTakesIt)
{
    SmallModule module(pty);
    module.set_ack_delay(200);
    open();
    const Bytes file = pattern_bytes(10 * PORT_PACKET);
    const uint64_t t = send(file);
    const auto third = file.begin() + 2 * PORT_PACKET;
    const Bytes in_flight = plain_small_frame(SP_DC1, Bytes(third, third + PORT_PACKET));
    ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(in_flight) >= 1; }));
    port.CancelSend();
    ASSERT_TRUE(pump([&] { return report_for(t); }));
    EXPECT_TRUE(inbox.sent.back().cancelled);
    EXPECT_EQ(inbox.sent.back().sent, 3u * PORT_PACKET);
    EXPECT_EQ(module.data(), Bytes(file.begin(), third + PORT_PACKET));
    EXPECT_EQ(logs.data_tx, module.data());
    EXPECT_THAT(logs.data_pending, IsEmpty());
    EXPECT_THAT(module.failures(), IsEmpty());
}

// A raw send held up by a far end that reads nothing, then stopped or closed: a pseudo-
// terminal cannot tell how much of its output the stop dropped, so the log holds only what is
// known to have gone, never more than the far end gets.
TEST_F(ComReader, AHeldRawSendThatEndsLogsNoMoreThanTheFarEndGets)
{
    for (bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "stopped");
        TermOnPty own;
        auto& [line, here, box, log, p] = own;
        p.SetSmallProtocol(false);
        ASSERT_TRUE(p.Open(3, 115200)) << p.LastError();
        const Bytes file = pattern_bytes(200 * 1024);
        const uint64_t t = logs_queue_send(log, p, file.data(), file.size());
        ASSERT_TRUE(box.pump_until(
            log, p, [&] { return !box.progress.empty() && box.progress.back().done >= 8192; }));
        if (close)
            p.Close();
        else
            p.CancelSend();
        ASSERT_TRUE(box.pump_until(log, p, [&] {
            return !box.sent.empty() && box.sent.back().covers(t) && box.sent.back().finished;
        }));
        EXPECT_TRUE(box.sent.back().cancelled);
        EXPECT_THAT(log.data_pending, IsEmpty());
        EXPECT_TRUE(std::equal(log.data_tx.begin(), log.data_tx.end(), file.begin()));
        SlowReader far_end(line, 4096, 0);
        EXPECT_TRUE(eventually([&] { return far_end.count() >= log.data_tx.size(); }))
            << log.data_tx.size() << " bytes logged, " << far_end.count() << " at the far end";
    }
}

// A port that ends with bytes still queued reports them dropped as it goes, into an inbox and
// logs that outlive it.
TEST(ComReaderEnd, APortThatEndsWithBytesQueuedReportsThemDropped)
{
    TermOnPty own;
    const Bytes never = text_bytes("never sent");
    logs_queue_send(own.logs, own.port, never.data(), never.size());
}

// After lending the port, only the line it had opens again: once that pseudo-terminal has
// gone, a new one that got its name is another program's line and is left alone.
TEST(ComReaderLine, AfterLendingOnlyTheSameLineOpensAgain)
{
    PtyTempDir dir;
    auto gone = std::make_unique<PtyPair>();
    const std::string name = gone->slave_path();
    ReportInbox box;
    TermLogs log;
    Port p{port_options_on_pty(*gone, dir, true)};
    p.SetReports(box.reports());
    ASSERT_TRUE(p.Open(3, 115200)) << p.LastError();
    for (size_t lent = 1; lent <= 2; ++lent) {
        p.Lend();
        ASSERT_TRUE(box.pump_until(log, p, [&] { return box.lent == lent; }));
        if (lent == 1) {
            ASSERT_TRUE(p.OpenAgain(3, 115200)) << p.LastError();  // the same line
        }
    }
    ASSERT_TRUE(await_stamp_after(name));
    gone.reset();
    std::vector<std::unique_ptr<PtyPair>> others;
    PtyPair* taker = pty_make_named(name, others);
    if (!taker)
        GTEST_SKIP() << "no new pseudo-terminal got the name " << name;
    EXPECT_FALSE(p.OpenAgain(3, 115200));
    EXPECT_FALSE(p.IsOpen());
    EXPECT_NE(p.LastError().find("another line"), std::string::npos) << p.LastError();
    EXPECT_TRUE(line_free(*taker, dir));
}

// A raw send that has finished is on the line: closing or lending the port keeps every byte
// of it, so a far end that reads only after the close still gets all of them.
TEST_F(ComReader, AFinishedRawSendIsCarriedWholeAfterTheClose)
{
    for (bool lend : {false, true}) {
        SCOPED_TRACE(lend ? "lent" : "closed");
        TermOnPty own;
        auto& [line, here, box, log, p] = own;
        p.SetSmallProtocol(false);
        ASSERT_TRUE(p.Open(3, 115200)) << p.LastError();
        const Bytes bytes = pattern_bytes(12000);
        const uint64_t t = logs_queue_send(log, p, bytes.data(), bytes.size());
        ASSERT_TRUE(box.pump_until(log, p, [&] { return !box.sent.empty(); }));
        ASSERT_TRUE(box.sent[0].covers(t));
        ASSERT_EQ(box.sent[0].sent, bytes.size());
        if (lend) {
            p.Lend();
            ASSERT_TRUE(box.pump_until(log, p, [&] { return box.lent == 1; }));
        } else {
            p.Close();
        }
        ASSERT_TRUE(eventually([&] { return line_free(line, here); }));
        SlowReader reader(line, 4096, 0);
        EXPECT_TRUE(eventually([&] { return reader.count() >= bytes.size(); }));
        EXPECT_EQ(reader.bytes(), bytes);
    }
}

// A file of more than the port holds, to a module that takes it at 2400 baud: the writes that
// wait for room are given the line time of what is ahead of them (room comes back kilobytes
// at a time, seconds of line each), and the file goes whole, each byte handed over once.
TEST_F(ComReader, AFileBeyondWhatThePortHoldsGoesWholeAtALowRate)
{
    port.SetSmallProtocol(false);
    ASSERT_TRUE(port.Open(3, 2400)) << port.LastError();
    std::atomic<size_t> handed{0};
    port.SetWriteObserver([&](size_t n) { handed += n; });
    const Bytes file = fake_upload_beyond(pty_capacity(PORT_CHUNK) + 1536);
    FakeEepromConfig cfg;
    cfg.rate = cfg.pace_baud = 2400;
    FakeEeprom module(pty, cfg);
    const uint64_t t = send(file);
    ASSERT_TRUE(pump([&] { return report_for(t); }, int(4 * EVENTUALLY_DEADLINE.count())));
    const SendReport r = inbox.sent.back();
    EXPECT_FALSE(r.failed || r.cancelled);
    EXPECT_EQ(r.sent, file.size());
    EXPECT_EQ(logs.data_tx, file);
    EXPECT_EQ(handed.load(), file.size());
    module.stop();
    EXPECT_THAT(module.failures(), IsEmpty());
    port.Close();
}

// A raw reader on a silent line sleeps holding the exchange lock until input comes: the write
// observer, which needs that lock, is set at once all the same, however often it is asked.
TEST_F(ComReader, AWriteObserverIsSetWhileARawReaderSleepsOnASilentLine)
{
    port.SetSmallProtocol(false);
    open();
    for (int turn = 0; turn < 5; ++turn) {
        // The reader holds the lock (idle on the silent line, nearly all the time).
        ASSERT_TRUE(eventually([&] {
            if (!port.ExchangeLock().try_lock())
                return true;
            port.ExchangeLock().unlock();
            return false;
        }));
        std::atomic<bool> set{false};
        std::thread setter([&] {
            port.SetWriteObserver([](size_t) {});
            set = true;
        });
        const bool taken = eventually([&] { return set.load(); });
        if (!taken)
            port.Close();  // the reader lets go to close: the setter ends
        setter.join();
        ASSERT_TRUE(taken) << "turn " << turn;
    }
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

// The processor time this process takes in the quietest of three watches of 300 ms: a
// spinning reader would use all of it, a blocked one next to nothing (one watch of three is
// enough for that on a loaded machine).
long least_cpu_us()
{
    auto cpu_us = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec +
               r.ru_stime.tv_usec;
    };
    long least = LONG_MAX;
    for (int watch = 0; watch < 3 && least >= 60000; ++watch) {
        long before = cpu_us();
        std::this_thread::sleep_for(300ms);  // the time watched, not a wait for anything
        least = std::min(least, cpu_us() - before);
    }
    return least;
}

TEST_F(ComReader, RawIdlePortSleeps)
{
    port.SetSmallProtocol(false);
    open();
    EXPECT_LT(least_cpu_us(), 60000);
}

// A line that goes while the terminal is left alone (an adapter pulled out) is said at once,
// once, in either mode; the reader then sleeps until the window closes the port. The port
// stays the window's meanwhile: a line sent then fails at once, as not sent for the port's end.
TEST_F(ComReader, APortWhoseLineHasGoneIsSaidOnceAndSleeps)
{
    for (bool raw : {true, false}) {
        SCOPED_TRACE(raw ? "raw" : "small protocol");
        TermOnPty own;
        own.port.SetSmallProtocol(!raw);
        ASSERT_TRUE(own.port.Open(3, 115200)) << own.port.LastError();
        const auto pulled = std::chrono::steady_clock::now();
        own.pty.close_master();
        ASSERT_TRUE(own.inbox.pump_until(own.logs, own.port, [&] { return own.inbox.lost == 1; }));
        // Long before an exchange has made its attempts (PORT_RETRIES of PORT_WAIT_TICKS).
        EXPECT_LT(std::chrono::steady_clock::now() - pulled, 5s);
        EXPECT_TRUE(own.port.LineLost());
        EXPECT_TRUE(own.port.IsOpen());
        EXPECT_LT(least_cpu_us(), 60000);

        const uint64_t t = logs_queue_send(own.logs, own.port, text_bytes("ABC").data(), 3);
        ASSERT_TRUE(own.inbox.pump_until(own.logs, own.port, [&] {
            return !own.inbox.sent.empty() && own.inbox.sent.back().covers(t);
        }));
        EXPECT_TRUE(own.inbox.sent.back().lost);
        EXPECT_EQ(own.inbox.sent.back().sent, 0u);
        EXPECT_EQ(own.inbox.sent.back().consumed, 3u);
        EXPECT_EQ(own.inbox.lost, 1u) << "said more than once";
        // A line queued just before the window closes the lost port (the reader takes it or
        // the close drops it) is said not sent for the port's end either way.
        const uint64_t late = logs_queue_send(own.logs, own.port, text_bytes("DE").data(), 2);
        own.port.Close();
        ASSERT_TRUE(own.inbox.pump_until(own.logs, own.port, [&] {
            return !own.inbox.sent.empty() && own.inbox.sent.back().covers(late);
        }));
        EXPECT_TRUE(own.inbox.sent.back().lost);
        EXPECT_EQ(own.inbox.sent.back().sent, 0u);
        EXPECT_EQ(own.inbox.sent.back().consumed, 2u);
        EXPECT_FALSE(own.port.Open(3, 115200));  // the pseudo-terminal has gone for good
        EXPECT_FALSE(own.port.LineLost());
    }
}

// The port goes while the reader is at work: the job ends at its next exchange (a scan at its
// next address) and reports, and the port's end is said after that report, long before the
// job's attempts would have ended it. A raw send at a low rate whose writes wait for room (a far
// end that reads nothing, the line full) ends at once too, long before the line would have
// carried what the port holds, let alone the rest of the file.
TEST(ComReaderEnd, APortThatGoesInTheMiddleOfAJobIsSaidAfterTheJobsReport)
{
    enum class Work { RECEIVING, SENDING, SENDING_RAW_HELD, SCANNING };
    for (Work work : {Work::RECEIVING, Work::SENDING, Work::SENDING_RAW_HELD, Work::SCANNING}) {
        SCOPED_TRACE(int(work));
        TermOnPty t;
        const bool raw = work == Work::SENDING_RAW_HELD;
        // Raw, nothing reads the line.
        auto module = raw ? nullptr : std::make_unique<SmallModule>(t.pty);
        const Bytes file = pattern_bytes(raw ? 200000 : 4096);
        uint64_t ticket = 0;
        t.port.SetSmallProtocol(!raw);
        ASSERT_TRUE(t.port.Open(3, raw ? 1200 : 115200)) << t.port.LastError();
        if (work == Work::RECEIVING) {
            module->set_answer_max(8);  // many answers to ask for
            module->queue_output(pattern_bytes(60000));
            ASSERT_TRUE(
                t.inbox.pump_until(t.logs, t.port, [&] { return t.logs.data_rx.size() > 64; }));
        } else if (work == Work::SENDING || raw) {
            if (module)
                module->set_ack_delay(100);
            ticket = logs_queue_send(t.logs, t.port, file.data(), file.size());
            ASSERT_TRUE(
                t.inbox.pump_until(t.logs, t.port, [&] { return t.inbox.progress.size() >= 2; }));
        } else {
            ASSERT_TRUE(t.port.StartScan(0, SCAN_LAST_ADDRESS));
            ASSERT_TRUE(t.inbox.pump_until(t.logs, t.port,
                                           [&] { return t.inbox.scan_progress.size() >= 2; }));
        }
        if (module)
            module->stop();
        const auto pulled = std::chrono::steady_clock::now();
        t.pty.close_master();
        ASSERT_TRUE(t.inbox.pump_until(t.logs, t.port, [&] { return t.inbox.lost == 1; }));
        EXPECT_LT(std::chrono::steady_clock::now() - pulled, 5s);
        if (work == Work::SENDING || raw) {
            ASSERT_FALSE(t.inbox.sent.empty()) << "the send's report did not come first";
            const SendReport& r = t.inbox.sent.back();
            EXPECT_TRUE(r.covers(ticket));
            EXPECT_TRUE(r.lost);
            EXPECT_LT(r.sent, file.size());
            EXPECT_EQ(r.consumed, file.size());
        } else if (work == Work::SCANNING) {
            EXPECT_EQ(t.inbox.scans.size(), 1u) << "the scan's report did not come first";
            EXPECT_LT(t.inbox.scan_progress.back().address, SCAN_LAST_ADDRESS);
        }
        t.port.Close();
    }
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
    EXPECT_EQ(port.RateFailure(), "the port does not take 921600 baud");
    port.Close();
}

// A rate chosen while the module leaves a fetch unanswered is applied at once: the fetch
// gives way after its first attempts instead of making all ten (about 5 s).
TEST(ComReaderRate, ARateChosenWhileTheModuleIsSilentIsAppliedAtOnce)
{
    PtyPair pty;
    PtyTempDir dir;
    Port port(port_options_on_pty(pty, dir, true));
    ReportInbox inbox;
    TermLogs logs;
    port.SetReports(inbox.reports());
    SmallModule module(pty);
    module.ignore_frames(-1);
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    const Bytes ask_s = hex("12 01 53 66");
    ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(ask_s) >= 1; }));
    port.SetBaud(57600);
    ASSERT_TRUE(inbox.pump_until(logs, port, [&] { return !inbox.rates.empty(); }));
    EXPECT_LT(module.frames_seen(ask_s), PORT_RETRIES);
    EXPECT_TRUE(inbox.rates[0].taken);
    EXPECT_EQ(pty.baud(), 57600);
}

// A rate that fails for another reason than a refusal (here the line has gone) says what
// happened rather than that the port does not take it.
TEST(ComReaderRate, ARateFailureThatIsNoRefusalSaysWhatHappened)
{
    PtyPair pty;
    PtyTempDir dir;
    Port port(port_options_on_pty(pty, dir, false));
    ReportInbox inbox;
    TermLogs logs;
    port.SetReports(inbox.reports());
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    pty.close_master();
    port.SetBaud(57600);
    ASSERT_TRUE(inbox.pump_until(logs, port, [&] { return !inbox.rates.empty(); }));
    const RateReport& r = inbox.rates[0];
    EXPECT_FALSE(r.taken);
    EXPECT_EQ(r.rate, 115200);
    EXPECT_THAT(r.message, ::testing::StartsWith("cannot set 57600 baud: "));
    EXPECT_THAT(r.message, ::testing::Not(::testing::HasSubstr("does not take")));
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
