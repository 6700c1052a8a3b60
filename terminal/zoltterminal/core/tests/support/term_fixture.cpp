/*
 * Gives the port tests a controlled world: port options that map one COM number to a
 * pseudo-terminal, a clock that moves only by sleeping, and a far end that reads at a set pace.
 * Reports cross threads through ReportInbox: the callbacks made by reports() queue variant items
 * under a mutex, and pump_until takes them off on the calling thread and applies them to the logs.
 * port_note and note_busy_line read and write the line notes in the same folder that the options
 * name, so both sides must use the same PtyTempDir.
 */
#include "term_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "seriallink/com_link.h"

PortOptions port_options_on_pty(const PtyPair& pty, const PtyTempDir& dir, bool reader, int number)
{
    PortOptions o;
    o.reader = reader;
    o.scan_ack_wait = 30;
    o.ports.sys_root = dir / "no-system";
    o.ports.table_file = dir / "ports.ini";
    o.ports.notes_dir = dir / "state/dmsuite/lines";
    o.ports.use_environment = false;
    o.ports.overrides[number] = pty.slave_path();
    return o;
}

SharedFakeClock::SharedFakeClock(uint64_t start_ms) : now_(start_ms)
{
    source_.now_ms = [](void* ctx) { return static_cast<SharedFakeClock*>(ctx)->now_.load(); };
    // A sleep returns at once and only adds its length: from 1000, a sleep of 30 makes the time
    // 1030. The atomic add keeps both sleeps when two threads sleep together.
    source_.sleep_ms = [](void* ctx, uint32_t ms) {
        static_cast<SharedFakeClock*>(ctx)->now_.fetch_add(ms);
    };
    // The context is this very object, which is why the class cannot be copied and the destructor
    // must uninstall the source.
    source_.ctx = this;
    clock_set_source(&source_);
}

SharedFakeClock::~SharedFakeClock()
{
    clock_set_source(nullptr);
}

PortReports ReportInbox::reports()
{
    // Each callback carries a copy of this lambda, which holds a bare pointer to the inbox, so the
    // inbox must outlive whoever may still call it.
    auto post = [this](Item item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        cv_.notify_all();
    };
    PortReports r;
    r.received = [post](int n) { post(n); };
    r.sent = [post](const SendReport& s) { post(s); };
    r.progress = [post](const SendProgress& p) { post(p); };
    r.scan_progress = [post](const ScanProgress& p) { post(p); };
    r.scanned = [post](const std::vector<std::string>& e) { post(e); };
    r.selected = [post](int address, bool ok) { post(std::make_pair(address, ok)); };
    r.rate = [post](const RateReport& rate) { post(rate); };
    r.lent = [post] { post(Lent{}); };
    r.lost = [post] { post(Lost{}); };
    return r;
}

bool ReportInbox::pump_until(TermLogs& logs, Port& port, const std::function<bool()>& pred, int ms)
{
    // One deadline covers the whole call, not each report.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before each item, so reports behind the one that fulfilled it stay
    // queued for the next call.
    while (!pred()) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            if (!cv_.wait_until(lock, end, [&] { return !items_.empty(); }))
                return pred();
            item = std::move(items_.front());
            items_.pop_front();
        }
        // Handled with the lock released, so another thread can go on posting meanwhile.
        if (auto* n = std::get_if<int>(&item)) {
            ++received_reports;
            logs_take_received(logs, port, *n);
        } else if (auto* r = std::get_if<SendReport>(&item)) {
            sent.push_back(*r);
            logs_apply_sent(logs, *r);
        } else if (auto* p = std::get_if<SendProgress>(&item)) {
            progress.push_back(*p);
        } else if (auto* sp = std::get_if<ScanProgress>(&item)) {
            scan_progress.push_back(*sp);
        } else if (auto* e = std::get_if<std::vector<std::string>>(&item)) {
            scans.push_back(*e);
        } else if (auto* rate = std::get_if<RateReport>(&item)) {
            rates.push_back(*rate);
        } else if (std::holds_alternative<Lent>(item)) {
            ++lent;
        } else if (std::holds_alternative<Lost>(item)) {
            ++lost;
        } else {
            // Only the pair is left here; a new alternative in Item needs its own branch above, or
            // std::get throws.
            selections.push_back(std::get<std::pair<int, bool>>(item));
        }
    }
    return true;
}

bool port_note(const PtyTempDir& dir, LineNote& out)
{
    std::error_code ec;
    // With an error code a missing folder gives an empty range instead of an exception, and the
    // result is false.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "state/dmsuite/lines", ec)) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(file), {}};
        return line_note_parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, out);
    }
    return false;
}

int64_t note_busy_line(PtyPair& pty, const PtyTempDir& dir, int rate, int busy_ms, int number)
{
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir, number);
    pc.com.close_pause_ms = 0;
    if (!com_open(pc, number, rate)) {
        ADD_FAILURE() << com_last_error(pc);
        return 0;
    }
    LineNote n;
    n.rate = rate;
    n.boot = line_note_boot();
    // The device's identity comes from the opened line, so the note can be filled in only after
    // com_open.
    n.device = pc.opened.rdev;
    n.made_ns = pc.opened.made_ns;
    n.busy_until_ms = line_note_now_ms() + busy_ms;
    std::string why;
    const bool stored = line_note_store(pc, n, &why);
    // Closed before the result is looked at, so that the failure path leaves the line closed too.
    com_close(pc);
    if (!stored) {
        ADD_FAILURE() << why;
        return 0;
    }
    return n.busy_until_ms;
}

Bytes pattern_bytes(size_t n, uint8_t seed)
{
    Bytes out(n);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every
        // machine. The byte comes from bits 16 to 23 because the low bits of such a generator
        // repeat after a few steps.
        x = x * 1103515245u + 12345u;
        out[i] = uint8_t(x >> 16);
    }
    return out;
}

SlowReader::SlowReader(PtyPair& pty, size_t chunk, int pause_ms, size_t limit)
    : limit_(limit), module_(pty, [this, chunk, pause_ms](ModuleSide& m) {
          while (!m.stopped()) {
              // The limit is read anew on each pass, which lets resume() work from another thread.
              // It is tested before the read, so it can be overshot: with limit 100 and chunk 64,
              // two full reads give 128 bytes before the crawl starts.
              const bool crawl = count() >= limit_.load();
              const Bytes got = m.read(crawl ? std::min<size_t>(chunk, 16) : chunk, 20);
              {
                  std::lock_guard lock(mutex_);
                  got_.insert(got_.end(), got.begin(), got.end());
              }
              m.sleep_ms(crawl ? 20 : pause_ms);  // the module's own pace
          }
      })
{
}

Bytes SlowReader::bytes() const
{
    std::lock_guard lock(mutex_);
    return got_;
}

size_t SlowReader::count() const
{
    std::lock_guard lock(mutex_);
    return got_.size();
}
