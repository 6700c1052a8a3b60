// The reader thread.
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "com_thread_internal.h"
#include "platform/clock.h"
#include "seriallink/ask_pace.h"
#include "seriallink/proto_frame.h"
#include "zoltterminal/core/port.h"

namespace {

constexpr int RING_FULL_WAIT_MS = 10;   // until the window has taken bytes
constexpr int LINE_GONE_WAIT_MS = 100;  // a device that has gone answers every query at once

}  // namespace

ComThread::ComThread(Port& port) : port_(port)
{
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    thread_ = std::thread([this] { Run(); });
    pthread_setname_np(thread_.native_handle(), "com reader");
}

ComThread::~ComThread()
{
    {
        std::lock_guard lock(mutex_);
        exit_ = true;
    }
    cv_.notify_all();
    Wake();
    if (thread_.joinable())
        thread_.join();
    if (wake_fd_ >= 0)
        close(wake_fd_);
}

void ComThread::Post(ComJob job)
{
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(job);
    }
    Wake();
}

void ComThread::Resume()
{
    {
        std::lock_guard lock(mutex_);
    }
    cv_.notify_all();
    Wake();
}

void ComThread::Wake()
{
    if (wake_fd_ < 0)
        return;
    uint64_t one = 1;
    ssize_t put = write(wake_fd_, &one, sizeof one);
    (void)put;  // a full counter already wakes the reader
}

bool ComThread::TakeJob(ComJob& job)
{
    std::lock_guard lock(mutex_);
    if (jobs_.empty())
        return false;
    job = jobs_.front();
    jobs_.pop_front();
    return true;
}

void ComThread::TakeWake()
{
    uint64_t count = 0;
    ssize_t got = read(wake_fd_, &count, sizeof count);
    (void)got;  // empty already: nothing to take
}

// Called holding the exchange lock, after a cycle without a job.
void ComThread::IdleWait(int got)
{
    {
        std::lock_guard lock(mutex_);
        if (!jobs_.empty() || exit_)
            return;
    }
    // Someone beside the reader waits for the exchange lock: asked before its wake-up, so
    // either this sees it or the wake-up ends the sleep below.
    if (port_.lock_asked_.load() > 0)
        return;
    SerialDevice& dev = port_.pc_.dev;
    bool raw = !port_.small_protocol_.load();
    int timeout = -1;
    // The device is watched for its hang-up in every wait (poll reports one whatever it is
    // asked), and raw for its input as well: a port that goes is found at once.
    short device_events = 0;
    if (!port_.IsOpen() || port_.CloseAsked()) {
        return;
    } else if (!serial_is_open(dev)) {
        // The device has gone (an adapter pulled out), and the window has been told: nothing
        // comes until it closes the port.
    } else if (serial_hung_up(dev)) {
        timeout = LINE_GONE_WAIT_MS;
        device_events = -1;  // a hang-up would end every wait at once
    } else if (port_.RingFree() < (raw ? 1 : SP_SMALL_MAX)) {
        timeout = RING_FULL_WAIT_MS;
    } else if (raw) {
        if (got > 0)
            return;              // read again at once: more may have come meanwhile
        device_events = POLLIN;  // sleep until input comes or someone wakes us
    } else {
        // The module keeps its output until asked: ask again at once while it sends, after
        // a pause when it had nothing.
        timeout = ask_pace_pause(port_.pace_, clock_now_ms(), got);
        if (timeout == 0)
            return;
    }
    const bool watch_device = device_events >= 0 && serial_is_open(dev);
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {dev.fd, device_events, 0}};
    poll(fds, watch_device ? 2 : 1, timeout);  // the next cycle takes what woke it
}

void ComThread::Run()
{
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [&] { return exit_ || port_.IsOpen() || port_.CloseAsked(); });
            if (exit_ && !port_.CloseAsked())
                return;
        }
        // What woke the thread is looked at below (jobs, the port's state), so the waits of
        // this cycle start from an empty wake-up descriptor.
        TakeWake();
        // Between two cycles nothing is in flight: the port closes here when asked to.
        if (port_.CloseAsked()) {
            port_.CloseAsAsked();
            continue;
        }
        // An opened line first carries what its note says it still carries: no job starts and
        // nothing is asked meanwhile.
        if (port_.line_noted_.load()) {
            std::lock_guard exchange(port_.file_mutex_);
            port_.FreeLine();
            continue;
        }
        ComJob job;
        bool have_job = TakeJob(job);
        if (have_job && job.kind != ComJob::SET_BAUD)
            ask_pace_active(port_.pace_, clock_now_ms());  // the module is likely to answer
        int got = -1;
        {
            std::lock_guard exchange(port_.file_mutex_);
            if (!port_.IsOpen() || port_.CloseAsked()) {
                // Closing or closed: keep the job for the next opening.
                if (have_job) {
                    std::lock_guard lock(mutex_);
                    jobs_.push_front(job);
                }
                continue;
            }
            if (have_job && job.kind == ComJob::SEND) {
                // The job reports itself; one lent between packets goes on after reopening.
                if (!port_.SendQueued().finished) {
                    std::lock_guard lock(mutex_);
                    jobs_.push_front({ComJob::SEND, 0});
                }
            } else if (have_job && job.kind == ComJob::SET_BAUD) {
                port_.ApplyBaud(job.value);
                --port_.rates_waiting_;
            } else if (have_job && job.kind == ComJob::SCAN) {
                std::vector<std::string> entries = port_.Scan(job.value, job.last);
                port_.WithReports([&](PortReports& r) {
                    if (r.scanned)
                        r.scanned(entries);
                });
            } else if (have_job && job.kind == ComJob::SELECT) {
                bool ok = port_.SelectNow(uint8_t(job.value));
                port_.WithReports([&](PortReports& r) {
                    if (r.selected)
                        r.selected(job.value, ok);
                });
            }
            if (port_.IsOpen() && !port_.CloseAsked())
                got = port_.Poll();
            // After the job's own report: a port that has gone is said once.
            port_.FindLost(got < 0);
        }
        if (got > 0)
            port_.ReportReceived(got);
        if (!have_job) {
            std::lock_guard exchange(port_.file_mutex_);
            IdleWait(got);
        }
    }
}
