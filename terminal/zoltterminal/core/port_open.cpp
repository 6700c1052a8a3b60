// Making, opening and closing the port; the port and rate lists.
#include <algorithm>
#include <string>

#include "com_thread_internal.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_link.h"
#include "zoltterminal/core/port.h"

namespace {

// The terminal's link: COM ports without RTS/CTS, its own waits and attempts, raw sends in
// writes of PORT_CHUNK bytes. Closing does not pause: the line's driver carries out what it
// holds.
constexpr LinkSetup TERMINAL_LINK = {
    .com = {.close_pause_ms = 0},
    .timing = {.ack_wait = PORT_WAIT_TICKS,
               .small_header = PORT_WAIT_TICKS,
               .small_data = PORT_WAIT_TICKS,
               .short_header = PORT_WAIT_TICKS,
               .short_data = PORT_WAIT_TICKS},
    .handshake = 0,
    .block_size = PORT_CHUNK,
    .retries = PORT_RETRIES,
    .packet_size = PORT_PACKET,
};

}  // namespace

Port::Port(int retries) : Port(PortOptions{.retries = retries}) {}

Port::Port(PortOptions options) : pc_(port_config_make(TERMINAL_LINK))
{
    pc_.ports = std::move(options.ports);
    pc_.retries = std::max(options.retries, 1);
    scan_ack_wait_ = std::max(options.scan_ack_wait, 1);
    pace_ = options.pace;
    pc_.protocol = PROTOCOL_SMALL;
    pc_.dev.refuses_rate = std::move(options.refuses_rate);
    pc_.dev.counters_override = std::move(options.line_counters);
    // Every wait of an exchange ends when the user ends what it serves; a further attempt
    // follows a short pause. Lending the port gives up only a request the module has not
    // acknowledged, between its attempts: nothing of its output is on its way then (the next
    // attempt would drop a late acknowledge all the same).
    pc_.cancel = [this] { return ExchangeStopped(); };
    pc_.on_retry = [this](int) {
        if (close_ask_.load() == CLOSE_LEND && (asking_size_ || pc_.fetch == FetchStage::ASKING))
            return false;
        return Pause(PORT_RETRY_PAUSE_MS);
    };
    link_.one_exchange = true;
    link_.notice = [this](const std::string& text) {
        WithReports([&](PortReports& r) {
            if (r.notice)
                r.notice(text);
        });
    };
    // A packet in flight at a Stop (or a close) still counts when its acknowledge comes within
    // its wait; only a new Open or the port's end gives that wait up.
    link_.settle_stopped = true;
    link_.settle_abort = [this] { return let_go_.load(); };
    if (options.reader) {
        thread_ = std::make_unique<ComThread>(*this);
        pc_.cancel_fd = thread_->WakeFd();  // what ends an exchange wakes its waits
    }
}

Port::~Port()
{
    let_go_ = true;
    Close();
    thread_.reset();  // closes the port as asked, then ends
    std::lock_guard lock(file_mutex_);
    CloseDevice();
}

void Port::SetReports(PortReports reports)
{
    std::lock_guard lock(reports_mutex_);
    reports_ = std::move(reports);
}

void Port::SetWriteObserver(std::function<void(size_t)> observer)
{
    // A raw reader sleeps holding the exchange lock until input comes: asked first, it lets go.
    ++lock_asked_;
    if (thread_)
        thread_->Wake();
    std::lock_guard lock(file_mutex_);
    --lock_asked_;
    pc_.dev.write_observer = std::move(observer);
}

bool Port::Open(int port, int baud)
{
    return OpenLine(port, baud, false);
}

bool Port::OpenAgain(int port, int baud)
{
    return OpenLine(port, baud, true);
}

bool Port::OpenLine(int port, int baud, bool again)
{
    if (open_.load())
        Close();
    // A reader still in a stopped exchange lets go within its grace (and gives up waiting for
    // the acknowledge of a packet in flight); a close it has not come to yet is done here.
    let_go_ = true;
    if (thread_)
        thread_->Wake();
    std::lock_guard lock(file_mutex_);
    let_go_ = false;
    CloseDevice();
    close_ask_ = CLOSE_NONE;
    error_.clear();
    rate_failure_.clear();
    in_use_ = false;
    line_lost_ = false;
    // A line that still carries an earlier program's bytes opens at their rate: the reader
    // gives it them (and the fill its note names) before anything of ours (FreeLine).
    const bool opened = com_open_held(pc_, port, baud, again);
    if (!opened) {
        error_ = pc_.error;
        in_use_ = pc_.last == LinkError::BUSY;
        // The device opened but did not take its settings: refused, or gone while setting.
        if (pc_.last == LinkError::SETUP || pc_.last == LinkError::REMOVED)
            rate_failure_ = com_rate_failure_text(pc_, baud);
        return false;
    }
    link_.pc = &pc_;
    port_number_ = port;
    baud_ = baud;
    open_ = true;
    line_noted_ = true;
    if (thread_)
        thread_->Resume();
    return true;
}

void Port::FreeLine()
{
    if (!line_noted_.load())
        return;
    if (IsOpen() && !CloseAsked() && com_is_open(pc_)) {
        const int asked = pc_.held_baud;
        // The fill goes in packets as the terminal's own sends do.
        const NotedLine noted =
            module_link_complete_noted(link_, {.chunk = PORT_PACKET, .room = PacedRoom::NONE});
        // Ended by a close or a lend, the port is not the window's any more; ended by the
        // port's end, the window is told.
        if (noted.lost && IsOpen() && !CloseAsked()) {
            ReportLost();
        } else if (IsOpen() && !CloseAsked() && com_is_open(pc_)) {
            baud_ = pc_.baud;
            // A port that took the line's rate but not its own afterwards runs at the one it has.
            if (asked > 0 && pc_.baud != asked)
                ReportRate({.asked = asked,
                            .rate = pc_.baud,
                            .taken = false,
                            .message = com_rate_failure_text(pc_, asked)});
        }
    }
    line_noted_ = false;
}

void Port::ApplyBaud(int baud)
{
    FreeLine();
    RateReport r{.asked = baud};
    r.taken = com_set_baud(pc_, baud);
    if (!r.taken)
        r.message = com_rate_failure_text(pc_, baud);
    if (com_is_open(pc_))
        baud_ = pc_.baud;
    r.rate = baud_;
    ReportRate(r);
}

void Port::SetBaud(int baud)
{
    if (!open_) {
        baud_ = baud;
        return;
    }
    if (thread_) {
        // Decided at once: a fetch the module leaves unanswered gives way to it.
        ++rates_waiting_;
        MarkStop();
        thread_->Post({ComJob::SET_BAUD, baud});
    } else {
        std::lock_guard lock(file_mutex_);
        ApplyBaud(baud);
    }
}

void Port::SetSmallProtocol(bool on)
{
    small_protocol_ = on;
    if (thread_)
        thread_->Wake();  // a raw reader waits for input that a module in a protocol never sends
}

void Port::ListPorts(std::vector<std::string>& list) const
{
    PortList ports;
    com_build_port_list(ports, pc_.ports);
    for (const PortEntry& e : ports.rows)
        list.push_back(e.friendly_name);
}

void Port::ListBauds(std::vector<std::string>& list)
{
    for (int b : BAUD_RATES)
        list.push_back(std::to_string(b));
}

void Port::Report(const SendReport& report)
{
    std::lock_guard lock(reports_mutex_);
    if (reports_.sent)
        reports_.sent(report);
}

void Port::ReportRate(const RateReport& report)
{
    std::lock_guard lock(reports_mutex_);
    if (reports_.rate)
        reports_.rate(report);
}

void Port::ReportReceived(int n)
{
    std::lock_guard lock(reports_mutex_);
    if (reports_.received)
        reports_.received(n);
}

void Port::ReportProgress(const SendProgress& progress)
{
    std::lock_guard lock(reports_mutex_);
    if (reports_.progress)
        reports_.progress(progress);
}
