// Closing and lending the port, and what ends the waits of an exchange.
#include "com_thread_internal.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "zoltterminal/core/port.h"

void Port::MarkStop()
{
    stop_at_ms_ = clock_now_ms();
}

bool Port::StopAsked() const
{
    // Lending ends the wait for what the line still carries (the note stays for the program
    // the port is lent to) and nothing else.
    return close_ask_.load() == CLOSE_NOW ||
           (line_noted_.load() && close_ask_.load() == CLOSE_LEND) ||
           (job_first_ != 0 && SendStopped(job_first_)) ||
           (pc_.fetch == FetchStage::ASKING && rates_waiting_.load() > 0) ||
           (scanning_ && cancel_scan_.load());
}

bool Port::ExchangeStopped() const
{
    bool asked = StopAsked();
    // What woke the exchange's waits and stops nothing (a job posted, the protocol switched) is
    // taken from the wake-up descriptor, so that they sleep on; the reader looks at it before its
    // next idle wait all the same. Whatever asks for a stop after that look wakes them again.
    if (!asked && thread_ && thread_->OnReader()) {
        thread_->TakeWake();
        asked = StopAsked();
    }
    if (!asked)
        return false;
    // An acknowledge or an answer on its way still comes in meanwhile.
    const int64_t since = int64_t(clock_now_ms() - stop_at_ms_.load());
    return since >= PORT_STOP_GRACE_MS;
}

void Port::Close()
{
    CancelSend();
    if (!open_.exchange(false))
        return;
    MarkStop();
    close_ask_ = CLOSE_NOW;
    if (thread_) {
        thread_->Resume();
        return;
    }
    std::lock_guard lock(file_mutex_);
    CloseDevice();
    close_ask_ = CLOSE_NONE;
}

void Port::Lend()
{
    if (!open_.load())
        return;
    int none = CLOSE_NONE;
    if (!close_ask_.compare_exchange_strong(none, CLOSE_LEND))
        return;
    if (thread_)
        thread_->Wake();
    else
        CloseAsAsked();
}

void Port::CloseDevice()
{
    link_.pc = nullptr;
    if (com_is_open(pc_))
        com_close(pc_);
}

void Port::CloseAsAsked()
{
    bool lent = false;
    {
        std::lock_guard lock(file_mutex_);
        int ask = close_ask_.load();
        if (ask == CLOSE_NONE)
            return;  // Open has come first
        CloseDevice();
        if (ask == CLOSE_LEND) {
            open_ = false;
            lent = true;
        }
        // A Close that came meanwhile is taken up in the next turn (nothing is left to close).
        close_ask_.compare_exchange_strong(ask, CLOSE_NONE);
    }
    if (lent) {
        std::lock_guard lock(reports_mutex_);
        if (reports_.lent)
            reports_.lent();
    }
}

bool Port::DeviceGone(bool failed)
{
    if (!link_.pc)
        return false;  // closed by the window
    return !com_is_open(pc_) || (failed && com_removed(pc_));
}

void Port::ReportLost()
{
    if (!IsOpen() || CloseAsked() || line_lost_.exchange(true))
        return;  // closed meanwhile (the port is not the window's any more), or said already
    WithReports([](PortReports& r) {
        if (r.lost)
            r.lost();
    });
}

void Port::FindLost(bool failed)
{
    if (!line_lost_.load() && IsOpen() && !CloseAsked() && DeviceGone(failed))
        ReportLost();
}
