// Test support for the terminal core: a port on a pseudo-terminal, a fake clock the reader
// thread may advance, and an inbox that plays the window receiving the port's reports.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <functional>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/line_note.h"
#include "support/pty_module.h"
#include "zoltterminal/core/port.h"
#include "zoltterminal/core/term_logs.h"

// Port options whose COM number `number` is the pty (and no other port exists). A scanned
// address has 300 ms to acknowledge: the scripted modules answer from a thread of the test,
// which a loaded machine can hold off the processor longer than a real module takes.
PortOptions port_options_on_pty(const PtyPair& pty, const PtyTempDir& dir, bool reader,
                                int number = 3);

// A fake clock safe to share between threads: time moves only when something sleeps.
// Installed for its lifetime.
class SharedFakeClock {
public:
    explicit SharedFakeClock(uint64_t start_ms = 1000);
    ~SharedFakeClock();
    SharedFakeClock(const SharedFakeClock&) = delete;
    SharedFakeClock& operator=(const SharedFakeClock&) = delete;
    uint64_t now() const { return now_.load(); }

private:
    std::atomic<uint64_t> now_;
    ClockSource source_;
};

// The window's side of the reports: the reader thread posts into it, the test thread pumps
// it, applying each report to the logs as the window does.
class ReportInbox {
public:
    PortReports reports();

    // Applies posted reports in order until pred() holds (true) or ms pass (false).
    bool pump_until(TermLogs& logs, Port& port, const std::function<bool()>& pred,
                    int ms = int(EVENTUALLY_DEADLINE.count()));

    std::vector<SendReport> sent;        // every send report applied so far
    std::vector<SendProgress> progress;  // every progress report applied so far
    size_t received_reports = 0;
    std::vector<ScanProgress> scan_progress;
    std::vector<std::vector<std::string>> scans;   // entries of each finished scan
    std::vector<std::pair<int, bool>> selections;  // address, acknowledged
    std::vector<RateReport> rates;                 // every rate change that ended
    size_t lent = 0;                               // times the port closed for a peer
    size_t lost = 0;                               // times the port went (its far end closed)

private:
    struct Lent {};
    struct Lost {};
    using Item = std::variant<int, SendReport, SendProgress, ScanProgress, std::vector<std::string>,
                              std::pair<int, bool>, RateReport, Lent, Lost>;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Item> items_;
};

// A far end that takes in what the line brings at its own pace: chunk bytes, then a pause of
// pause_ms (a module whose input the host outruns, so that the host's writes wait for room
// on the line). It keeps every byte it read. With a limit it slows down to a crawl once it
// has that many (a few bytes at a time, so that the host's writes still go out well within
// their time), until resumed: a test can be sure a send is still under way.
class SlowReader {
public:
    SlowReader(PtyPair& pty, size_t chunk, int pause_ms, size_t limit = SIZE_MAX);
    Bytes bytes() const;
    size_t count() const;
    void resume() { limit_ = SIZE_MAX; }

private:
    mutable std::mutex mutex_;
    Bytes got_;
    std::atomic<size_t> limit_;
    FakeModule module_;  // last: it stops before what it fills goes
};

// The note the port keeps on its line (the only one in dir's folder of notes); false while
// there is none or it cannot be read.
bool port_note(const PtyTempDir& dir, LineNote& out);

// Writes the note an earlier program leaves on COM `number` (the pty, its port table in dir) as
// a raw send at `rate` still on its way: the line busy for busy_ms more. When the line is free,
// by the notes' clock (line_note_now_ms); 0, with a test failure, when it was not written.
int64_t note_busy_line(PtyPair& pty, const PtyTempDir& dir, int rate, int busy_ms, int number = 3);

// A byte pattern of n bytes that shows order and position (not all zero, not periodic in 64).
Bytes pattern_bytes(size_t n, uint8_t seed = 1);
