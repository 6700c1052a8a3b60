// The RS-485 scan and the address selection.
#include <algorithm>

#include "com_thread_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "termcore/port.h"

namespace {

// The version request ESC 'S' 'V'; the answer is ESC, a letter, a length, then the version
// text (up to a zero byte).
constexpr uint8_t VERSION_REQUEST[] = {0x1B, 'S', 'V'};

}  // namespace

bool Port::StartScan(int first, int last)
{
    if (!small_protocol_.load())
        return false;
    cancel_scan_ = false;  // a Stop left over from an earlier scan does not end this one
    if (thread_)
        thread_->Post({ComJob::SCAN, std::max(first, 0), std::min(last, SCAN_LAST_ADDRESS)});
    return true;
}

void Port::CancelScan()
{
    cancel_scan_ = true;
}

std::vector<std::string> Port::Scan(int first, int last)
{
    std::vector<std::string> entries;
    com_drain(pc_);
    // One attempt per address with a short wait for its acknowledge: an address without a
    // module stays silent.
    const ProtoTiming timing = pc_.timing;
    pc_.timing.attempts = 1;
    pc_.timing.ack_wait = scan_ack_wait_;
    for (int a = first; a <= last; ++a) {
        if (cancel_scan_.exchange(false) || Closing())
            break;
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, ""});
        });
        if (!proto_select_address(pc_, a) || !proto_send_data(pc_, VERSION_REQUEST))
            continue;
        if (!Pause(SCAN_ANSWER_WAIT_MS))
            break;
        // The answer is fetched into a buffer of its own: it is not received data, and the
        // window may not have taken earlier bytes from the ring yet.
        pc_.timing = timing;
        uint8_t answer[SP_SMALL_MAX];
        long n = proto_fetch_output(pc_, answer);
        pc_.timing.attempts = 1;
        pc_.timing.ack_wait = scan_ack_wait_;
        if (n < 1)
            continue;
        std::string text;
        for (long i = 3; i < n && answer[i] != 0; ++i)
            text.push_back(char(answer[i]));
        std::string entry = std::to_string(a) + ": " + text;
        entries.push_back(entry);
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, entry});
        });
    }
    pc_.timing = timing;
    return entries;
}

bool Port::SelectNow(uint8_t address)
{
    return proto_select_address(pc_, address);
}

void Port::SelectAddress(uint8_t address)
{
    if (thread_) {
        thread_->Post({ComJob::SELECT, address});
        return;
    }
    bool ok;
    {
        std::lock_guard lock(file_mutex_);
        ok = SelectNow(address);
    }
    WithReports([&](PortReports& r) {
        if (r.selected)
            r.selected(address, ok);
    });
}
