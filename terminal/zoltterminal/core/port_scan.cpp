// The RS-485 scan and the address selection.
#include <algorithm>

#include "com_thread_internal.h"
#include "seriallink/module_link.h"
#include "zoltterminal/core/port.h"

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
    MarkStop();
    cancel_scan_ = true;
    if (thread_)
        thread_->Wake();  // the probe in flight ends
}

std::vector<std::string> Port::Scan(int first, int last)
{
    FreeLine();
    pc_.protocol = PROTOCOL_SMALL;  // addresses are selected in the small protocol only
    ModuleScanOptions scan;
    scan.first = first;
    scan.last = std::min(last, SCAN_LAST_ADDRESS);
    scan.ack_wait = scan_ack_wait_;
    scan.answer = ScanAnswer::VERSION;
    scan.answer_wait_ms = SCAN_ANSWER_WAIT_MS;
    // Stop ends the probe in flight (ExchangeStopped); lending the port, or its end, ends the
    // scan at the next address, with what it found so far.
    scan.cancel = [this] { return cancel_scan_.load() || CloseAsked() || DeviceGone(true); };
    scan.probing = [this](int a) {
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, ""});
        });
    };
    std::vector<std::string> entries;
    scan.found = [&](int a, const std::string& text) {
        std::string entry = std::to_string(a) + ": " + text;
        entries.push_back(entry);
        WithReports([&](PortReports& r) {
            if (r.scan_progress)
                r.scan_progress({a, entry});
        });
    };
    scanning_ = true;
    module_link_scan(link_, scan);
    scanning_ = false;
    return entries;
}

bool Port::SelectNow(uint8_t address)
{
    FreeLine();
    return module_link_select(link_, address);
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
