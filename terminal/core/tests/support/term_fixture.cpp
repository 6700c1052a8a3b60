/*
 * Ties a port to the slave side of a pty, runs the clock from a counter and carries port reports
 * over to the test's thread. The callbacks from reports() queue each report under a mutex, and
 * pump_until takes them off one at a time and applies them to the logs. The single queue keeps
 * received and sent reports in the order they were made.
 */
#include "term_fixture.h"

#include <chrono>

PortOptions port_options_on_pty(const PtyPair& pty, const PtyTempDir& dir, bool reader, int number) {
    PortOptions o;
    o.reader = reader;
    o.ports.sys_root = dir / "no-system";
    o.ports.table_file = dir / "ports.ini";
    o.ports.use_environment = false;
    o.ports.overrides[number] = pty.slave_path();
    return o;
}

SharedFakeClock::SharedFakeClock(uint64_t start_ms) : now_(start_ms) {
    source_.now_ms = [](void* ctx) { return static_cast<SharedFakeClock*>(ctx)->now_.load(); };
    source_.sleep_ms = [](void* ctx, uint32_t ms) {
        // A sleep returns at once and moves the time on: from 1000, a sleep of 50 makes the clock
        // read 1050.
        static_cast<SharedFakeClock*>(ctx)->now_.fetch_add(ms);
    };
    // The clock source points back at this object, so it must stay in place until the destructor
    // resets the source.
    source_.ctx = this;
    clock_set_source(&source_);
}

SharedFakeClock::~SharedFakeClock() { clock_set_source(nullptr); }

PortReports ReportInbox::reports() {
    // The callbacks hold this, so the inbox must outlive their use by the port.
    auto post = [this](Item item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(item));
        }
        cv_.notify_all();
    };
    return PortReports{
        .received = [post](int n) { post(n); },
        .sent = [post](const SendReport& r) { post(r); },
        .progress = [post](const SendProgress& p) { post(p); },
    };
}

bool ReportInbox::pump_until(TermLogs& logs, Port& port, const std::function<bool()>& pred, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            // The deadline counts only while the queue is empty; reports already queued are still
            // handled after it. On a timeout pred gets one last check.
            if (!cv_.wait_until(lock, end, [&] { return !items_.empty(); })) return pred();
            item = std::move(items_.front());
            items_.pop_front();
        }
        if (auto* n = std::get_if<int>(&item)) {
            ++received_reports;
            logs_take_received(logs, port, *n);
        } else if (auto* r = std::get_if<SendReport>(&item)) {
            sent.push_back(*r);
            logs_apply_sent(logs, *r);
        } else {
            progress.push_back(std::get<SendProgress>(item));
        }
    }
    return true;
}

Bytes pattern_bytes(size_t n, uint8_t seed) {
    Bytes out(n);
    // The same seed gives the same bytes, as unsigned arithmetic wraps. For seed 0, x goes from
    // 12345 to 3554416254, and its bits 16 to 23 make the first byte 220.
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = uint8_t(x >> 16);
    }
    return out;
}
