// The transmit queue and the send job.
//
// Each QueueSend appends its bytes and hands out the next ticket. A job takes a snapshot of
// everything queued at its start (the tickets after the last finished job up to the newest)
// and, at its end, removes exactly the bytes it sent or dropped from the front: bytes queued
// while it runs stay for the job their own call started. Stop remembers the newest ticket, so
// it ends the jobs covering bytes queued before it and never a later send.
#include <algorithm>

#include "com_thread_internal.h"
#include "seriallink/module_link.h"
#include "zoltterminal/core/port.h"

uint64_t Port::QueueSend(const uint8_t* data, size_t count)
{
    uint64_t ticket;
    {
        std::lock_guard lock(queue_mutex_);
        if (count > 0)
            tx_queue_.insert(tx_queue_.end(), data, data + count);
        ticket = ++queued_ticket_;
    }
    if (thread_)
        thread_->Post({ComJob::SEND, 0});
    return ticket;
}

void Port::CancelSend()
{
    std::lock_guard lock(queue_mutex_);
    cancel_ticket_ = queued_ticket_;
}

size_t Port::QueuedBytes() const
{
    std::lock_guard lock(queue_mutex_);
    return tx_queue_.size();
}

SendReport Port::SendQueued()
{
    SendReport report;
    std::vector<uint8_t> copy;
    {
        std::lock_guard lock(queue_mutex_);
        copy = tx_queue_;
        report.first_ticket = done_ticket_ + 1;
        report.last_ticket = queued_ticket_;
    }
    const size_t total = copy.size();

    int packet = PORT_PACKET;
    if (small_protocol_.load() && total > size_t(PORT_PACKET)) {
        // The module names its packet size. The answer never reaches the ring: it is not the
        // module's output.
        int named = module_link_largest_packet(ExchangeLink());
        if (named > 0)
            packet = named;
    }

    size_t pos = 0;
    while (pos < total) {
        if (cancel_ticket_.load() >= report.first_ticket) {
            report.cancelled = true;
            break;
        }
        if (Closing()) {
            report.finished = false;
            break;
        }
        int length = int(std::min(size_t(packet), total - pos));
        if (!Send(uint8_t(length), copy.data() + pos)) {
            // A packet cut by closing goes again after reopening; otherwise it failed.
            if (Closing())
                report.finished = false;
            else
                report.failed = true;
            break;
        }
        pos += size_t(length);
        ReportProgress({report.first_ticket, report.last_ticket, pos, total});
    }

    report.sent = pos;
    report.consumed = report.finished ? total : pos;
    {
        std::lock_guard lock(queue_mutex_);
        tx_queue_.erase(tx_queue_.begin(), tx_queue_.begin() + long(report.consumed));
        if (report.finished)
            done_ticket_ = report.last_ticket;
    }
    return report;
}
