// Making, opening and closing the port; the port and rate lists.
#include <string>

#include "com_thread_internal.h"
#include "termcore/port.h"

Port::Port(int retries) : Port(PortOptions{.retries = retries}) {}

Port::Port(PortOptions options) : ports_(std::move(options.ports)), retries_(options.retries)
{
    // SendFrame loops up to retries_ times, so a value below 1 would send nothing.
    if (retries_ < 1)
        retries_ = 1;
    // Without a reader thread, SetBaud and SelectAddress do their work in the caller's thread
    // under file_mutex_.
    if (options.reader)
        thread_ = std::make_unique<ComThread>(*this);
}

Port::~Port()
{
    // Clears open_ and closes the device while the thread object still exists, since Close uses it
    // to wake the reader.
    Close();
    thread_.reset();  // ends and joins the reader
}

// Report, ReportReceived and ReportProgress run their callback with this mutex held, so the swap
// waits for one that is running in another thread.
void Port::SetReports(PortReports reports)
{
    std::lock_guard lock(reports_mutex_);
    reports_ = std::move(reports);
}

void Port::SetWriteObserver(std::function<void(size_t)> observer)
{
    std::lock_guard lock(file_mutex_);
    dev_.write_observer = std::move(observer);
}

bool Port::Open(int port, int baud)
{
    // Must come before the lock, because Close takes file_mutex_ itself. A failed Open therefore
    // leaves the port closed, with the reason in error_.
    Close();
    std::lock_guard lock(file_mutex_);
    error_.clear();
    std::string why;
    std::string path = port_device_for(ports_, port, &why);
    if (path.empty()) {
        error_ = "COM" + std::to_string(port) + ": " + why;
        return false;
    }
    if (!serial_open(dev_, path, baud, false)) {
        error_ = "COM" + std::to_string(port) + ": " + dev_.error;
        return false;
    }
    port_number_ = port;
    baud_ = baud;
    // Set only once the device, number and rate are in place, and before the reader is resumed.
    open_ = true;
    if (thread_)
        thread_->Resume();
    return true;
}

void Port::Close()
{
    // The exchange lets just one caller go on to close the device; a repeated Close returns at
    // once.
    if (!open_.exchange(false))
        return;
    if (thread_)
        thread_->Wake();
    // Every wait of a cycle sees the flag within a tick, so the reader lets go quickly.
    std::lock_guard lock(file_mutex_);
    serial_close(dev_);
}

void Port::ApplyBaud(int baud)
{
    if (serial_is_open(dev_))
        serial_set_baud(dev_, baud);
}

// On a closed port only the stored rate changes, and the next Open replaces it with its own
// argument. With a reader the change is posted as a job instead of touching the device here.
void Port::SetBaud(int baud)
{
    baud_ = baud;
    if (!open_)
        return;
    if (thread_) {
        thread_->Post({ComJob::SET_BAUD, baud});
    } else {
        std::lock_guard lock(file_mutex_);
        ApplyBaud(baud);
    }
}

void Port::SetSmallProtocol(bool on)
{
    small_protocol_ = on;
}

// Appends to list without clearing it, as ListBauds does.
void Port::ListPorts(std::vector<std::string>& list) const
{
    PortList ports;
    com_build_port_list(ports, ports_);
    for (const PortEntry& e : ports.rows)
        list.push_back(e.friendly_name);
}

void Port::ListBauds(std::vector<std::string>& list)
{
    for (int b : PORT_BAUDS)
        list.push_back(std::to_string(b));
}

void Port::Report(const SendReport& report)
{
    std::lock_guard lock(reports_mutex_);
    if (reports_.sent)
        reports_.sent(report);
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
