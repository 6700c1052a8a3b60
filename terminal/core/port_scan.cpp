// The RS-485 scan and the address selection.
#include <algorithm>

#include "com_thread_internal.h"
#include "seriallink/proto_frame.h"
#include "termcore/port.h"

namespace {

// 12 03 41 53 a s: select address a.
std::vector<uint8_t> select_frame(uint8_t address)
{
    return small_frame_bytes(SmallFrame{SP_DC2, {SP_REQ_SELECT, 'S', address}});
}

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
    FlushInput();
    // ESC 'S' 'V' (send version) in a data frame: 11 03 1B 53 56 D8.
    const std::vector<uint8_t> version = small_frame_bytes(SmallFrame{SP_DC1, {0x1B, 'S', 'V'}});
    for (int a = first; a <= last; ++a) {
        if (cancel_scan_.exchange(false) || Closing())
            break;
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, ""});
        });
        std::vector<uint8_t> select = select_frame(uint8_t(a));
        if (!SendRaw(select.data(), int(select.size())))
            continue;
        if (!Pause(SCAN_ACK_WAIT_MS) || ReadByte(0) != SP_ACK)
            continue;
        if (!SendRaw(version.data(), int(version.size())))
            continue;
        if (!Pause(SCAN_ANSWER_WAIT_MS))
            break;
        // The answer is fetched into a buffer of its own: it is not received data, and the
        // window may not have taken earlier bytes from the ring yet.
        uint8_t answer[SP_SMALL_MAX + 1];
        int n = FetchOutput(answer);
        if (n < 1)
            continue;
        // ESC, a letter, a length, then the version text (up to a zero byte).
        std::string text;
        for (int i = 3; i < n && answer[i] != 0; ++i)
            text.push_back(char(answer[i]));
        std::string entry = std::to_string(a) + ": " + text;
        entries.push_back(entry);
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, entry});
        });
    }
    return entries;
}

bool Port::SelectNow(uint8_t address)
{
    const uint8_t data[] = {SP_REQ_SELECT, 'S', address};
    return SendFrame(SP_DC2, 3, data);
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
