// Filling the logs from the port's reports.
#include "zoltterminal/core/term_logs.h"

#include "platform/file_io.h"

#include <algorithm>
#include <new>

namespace {

// Room for n more entries, growing geometrically so appends stay cheap.
template <class T> void make_room(std::vector<T>& log, size_t n)
{
    size_t want = log.size() + n;
    // A log holding 990 bytes with capacity 1000 that needs 20 more wants 1010 and reserves 2000.
    if (want > log.capacity())
        log.reserve(std::max(want, log.capacity() * 2));
}

}  // namespace

LogResult logs_take_received(TermLogs& logs, Port& port, int n, int* taken)
{
    std::lock_guard lock(logs.output_mutex);
    if (taken)
        *taken = 0;
    if (n <= 0)
        return LogResult::OK;
    try {
        // Both logs get their room before the ring is touched: if either cannot grow, no byte has
        // moved and the two still agree.
        make_room(logs.data_rx, size_t(n));
        make_room(logs.data_both, size_t(n));
    } catch (const std::bad_alloc&) {
        return LogResult::NO_MEMORY;
    }
    size_t before = logs.data_rx.size();
    int k = port.TakeReceived(logs.data_rx, n);
    // Only what the ring really gave is mirrored, from the old end of data_rx on; 0x41 goes in as
    // 0x141.
    for (size_t i = before; i < logs.data_rx.size(); ++i)
        logs.data_both.push_back(uint16_t(logs.data_rx[i] | LOG_RECEIVED));
    if (taken)
        *taken = k;
    return LogResult::OK;
}

void logs_apply_sent(TermLogs& logs, const SendReport& report)
{
    std::lock_guard lock(logs.output_mutex);
    auto& pending = logs.data_pending;
    size_t sent = std::min(report.sent, pending.size());
    // Kept between sent and what is pending: with 4 pending, sent 3 and consumed 5, three are
    // logged and the fourth is dropped unlogged.
    size_t consumed = std::min(std::max(report.consumed, sent), pending.size());
    logs.data_tx.insert(logs.data_tx.end(), pending.begin(), pending.begin() + long(sent));
    for (size_t i = 0; i < sent; ++i)
        logs.data_both.push_back(pending[i]);
    pending.erase(pending.begin(), pending.begin() + long(consumed));
}

uint64_t logs_queue_send(TermLogs& logs, Port& port, const uint8_t* data, size_t count)
{
    std::lock_guard lock(logs.output_mutex);
    logs.data_pending.insert(logs.data_pending.end(), data, data + count);
    // Still under output_mutex, so two callers cannot queue in different orders. The port makes
    // send reports under its queue lock, taken here inside output_mutex: a sent callback that
    // waits for output_mutex could deadlock.
    return port.QueueSend(data, count);
}

std::vector<uint8_t> logs_bytes(const TermLogs& logs, LogChoice choice)
{
    std::lock_guard lock(logs.output_mutex);
    if (choice == LogChoice::SENT)
        return logs.data_tx;
    if (choice == LogChoice::BOTH) {
        std::vector<uint8_t> out;
        out.reserve(logs.data_both.size());
        for (uint16_t e : logs.data_both)
            out.push_back(uint8_t(e & 0xFF));
        return out;
    }
    return logs.data_rx;
}

bool logs_save(const TermLogs& logs, LogChoice choice, const std::string& path, std::string* error)
{
    PlatformFailure why;
    // logs_bytes returns a copy and releases its lock before the write starts.
    const bool written = file_write_replace(path, logs_bytes(logs, choice), &why);
    if (error)
        *error = platform_failure_text(why);
    return written;
}
