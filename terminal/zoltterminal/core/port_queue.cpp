// The transmit queue and the send job.
//
// Each QueueSend appends its bytes and hands out the next ticket. A job takes a snapshot of
// everything queued at its start (the tickets after the last finished job up to the newest)
// and, at its end, removes exactly the bytes it sent or dropped from the front: bytes queued
// while it runs stay for the job their own call started. Stop remembers the newest ticket and
// how many bytes it covers, so it ends the jobs covering bytes queued before it and never a
// later send. A job reports under the queue's lock, so that its report and one a Stop makes
// for bytes no job had taken reach the window in the order the bytes were queued.
#include <algorithm>
#include <optional>
#include <utility>

#include "com_thread_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/upload_fill.h"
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
    {
        std::lock_guard lock(queue_mutex_);
        cancel_ticket_ = queued_ticket_;
        cancel_bytes_ = tx_queue_.size();
        MarkStop();
        // The first Stop of a running job ends its send; any later one, its fill.
        const uint64_t ends = ++ends_;
        if (job_running_ && job_cut_ends_.load() == 0)
            job_cut_ends_ = ends;
        if (!job_running_)
            DropCancelled();
    }
    if (thread_)
        thread_->Wake();  // a wait of the running job ends
}

void Port::DropCancelled()
{
    const uint64_t upto = cancel_ticket_.load();
    if (upto <= done_ticket_)
        return;
    SendReport r;
    r.first_ticket = done_ticket_ + 1;
    r.last_ticket = upto;
    r.consumed = std::min(cancel_bytes_, tx_queue_.size());
    r.cancelled = true;
    // Dropped as the window closes a port that has gone: not sent for the port's end.
    r.lost = line_lost_.load();
    tx_queue_.erase(tx_queue_.begin(), tx_queue_.begin() + long(r.consumed));
    cancel_bytes_ = 0;
    done_ticket_ = upto;
    Report(r);
}

size_t Port::QueuedBytes() const
{
    std::lock_guard lock(queue_mutex_);
    return tx_queue_.size();
}

SendReport Port::SendQueued()
{
    FreeLine();
    SendReport report;
    std::vector<uint8_t> copy;
    {
        std::lock_guard lock(queue_mutex_);
        copy = tx_queue_;
        report.first_ticket = done_ticket_ + 1;
        report.last_ticket = queued_ticket_;
        job_running_ = true;
        job_cut_ends_ = 0;
    }
    job_first_ = report.first_ticket;
    const size_t total = copy.size();
    const bool raw = !small_protocol_.load();
    bool cut = false;  // a stop ended an exchange in its middle: its rest leaves the line

    int packet = PORT_PACKET;
    if (!raw && total > size_t(PORT_PACKET) && !SendStopped(report.first_ticket)) {
        // The module names its packet size, asked once: an answer that does not come is not
        // asked for again. The answer never reaches the ring: it is not the module's output.
        asking_size_ = true;
        const int repeats = std::exchange(pc_.timing.repeats, PROTO_NO_REPEATS);
        int named = module_link_largest_packet(ExchangeLink());
        pc_.timing.repeats = repeats;
        asking_size_ = false;
        if (named > 0)
            packet = named;
        else
            cut = pc_.last == LinkError::CANCELLED && SendStopped(report.first_ticket);
    }

    // How far the send gets, and the line's note of where the module may be meanwhile.
    SendTally tally(ExchangeLink(), copy, MODULE_LONGEST_RECORD);
    std::optional<UploadReader> commands;  // where the command at a place ends, read once
    size_t pos = 0;                        // bytes of the packets that went whole
    size_t partial = 0;                    // raw: bytes of a stopped packet handed to the line
    LinkError failure = LinkError::NONE;
    while (pos < total && !cut) {
        if (SendStopped(report.first_ticket)) {
            report.cancelled = true;
            break;
        }
        // Lent between two packets once the module is between two commands (a module inside
        // a memory record would take the next program's bytes for the record's data; the
        // packets go up to the command's end): the rest goes after the next Open.
        if (CloseAsked() && !commands)
            commands.emplace(copy);
        const size_t upto = commands ? commands->command_end(pos) : total;
        if (upto == pos) {
            report.finished = false;
            break;
        }
        const int length = int(std::min(size_t(packet), upto - pos));
        tally.going(size_t(length));
        const size_t went = SendPacket(uint8_t(length), copy.data() + pos);
        if (went == size_t(length)) {
            tally.went(went);
            pos += went;
            ReportProgress({report.first_ticket, report.last_ticket, pos, total});
            continue;
        }
        // Raw bytes handed to the line go out; a frame counts only once acknowledged (also
        // when its acknowledge comes after a Stop, within the frame's wait).
        partial = raw ? went : 0;
        if (pc_.last == LinkError::CANCELLED) {
            cut = true;
        } else {
            report.failed = true;
            failure = link_.last == LinkError::NONE ? LinkError::HELD : link_.last;
        }
        break;
    }
    job_first_ = 0;
    // A send the port's end cut short (a packet failed, or the window's close of the port that
    // went stopped it): the window says what was not sent.
    report.lost = (report.failed || report.cancelled || cut) && DeviceGone(true);

    // How the send went, for the fill after one that ended early (stopped or given up).
    SendOutcome out;
    if (cut || report.cancelled || report.failed) {
        report.cancelled = !report.failed;
        out = tally.end(report.failed ? failure : LinkError::CANCELLED);
        // What the line has not carried of it goes. Raw, only what is known to have gone
        // counts: on a real port the driver says how much it dropped (that may be the end of
        // earlier packets too); a pseudo-terminal does not, and counts none of what it may have
        // held. Of frames, one the stop cut never counts.
        if (raw || cut) {
            const bool counted = com_output_counted(pc_);
            const long held = com_discard_output(pc_);
            if (raw)
                out = module_link_after_drop(out, held, counted);
        }
    } else if (report.finished) {
        out = tally.end(LinkError::NONE);
    } else {
        tally.handed_over();  // lent: the port closes keeping what the line holds
    }
    report.sent = raw && !out.done() ? out.confirmed : pos + partial;
    report.consumed = report.finished ? total : report.sent;
    {
        std::lock_guard lock(queue_mutex_);
        tx_queue_.erase(tx_queue_.begin(), tx_queue_.begin() + long(report.consumed));
        cancel_bytes_ -= std::min(cancel_bytes_, report.consumed);
        if (report.finished)
            done_ticket_ = report.last_ticket;
        job_running_ = false;
        Report(report);
        DropCancelled();  // what a Stop covered beyond this job
    }
    // Reported at once; then the rest of the command the module was left in goes, so that it
    // takes what comes next as commands (the next programming, a typed line). It is none of
    // the file's bytes: not counted, not logged. It goes on while the module takes it; a
    // module that stops taking it, another Stop, or closing the port or the window ends it.
    if (out.end == SendEnd::STOPPED || out.end == SendEnd::HELD) {
        const uint64_t cut = job_cut_ends_.load() != 0 ? job_cut_ends_.load() : ends_.load();
        module_link_complete_record(
            ExchangeLink(), copy, out,
            {.chunk = packet, .room = PacedRoom::NONE, .fill_limit = MODULE_LONGEST_RECORD},
            [this, cut] { return ends_.load() > cut; });
    }
    return report;
}
