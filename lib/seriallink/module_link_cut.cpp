// How a send ended, and the fill that leaves the module ready after one that ended early.
#include "seriallink/module_link.h"

#include "module_link_internal.h"

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"

namespace {

// The fill's own time beyond twice its line time: room for a module, or a loaded machine,
// that acknowledges each of its packets late. A module that has stopped acknowledging ends it
// sooner, at its first packet's attempts.
constexpr int FILL_SPARE_MS = 3000;
// Line bytes a frame of the fill costs beyond its data: its head and check, the acknowledge,
// the room request and its reply.
constexpr size_t FRAME_COST = 16;

bool framed(const ModuleLink& ml)
{
    return !ml.link && ml.pc && ml.pc->protocol != PROTOCOL_RAW;
}

// The largest chunk a paced send with opt sends at once (the module's largest packet, when
// asked, is never more than a frame holds).
size_t chunk_bound(const ModuleLink& ml, const PacedSendOptions& opt, size_t left)
{
    size_t chunk = opt.chunk > 0 ? size_t(opt.chunk) : left;
    if (framed(ml))
        chunk = std::min<size_t>(chunk,
                                 ml.pc->protocol == PROTOCOL_SMALL ? SP_SMALL_MAX : SP_SHORT_MAX);
    return std::min(chunk, left);
}

// The port's waits end when the fill's time is up (or its abort says so), not when the send's
// stop says so, for as long as the fill goes.
class FillTime {
public:
    FillTime(PortConfig* pc, std::function<bool()> ended) : pc_(pc)
    {
        if (!pc_)
            return;
        cancel_ = std::exchange(pc_->cancel, std::move(ended));
        fd_ = std::exchange(pc_->cancel_fd, -1);
    }
    ~FillTime()
    {
        if (!pc_)
            return;
        pc_->cancel = std::move(cancel_);
        pc_->cancel_fd = fd_;
    }
    FillTime(const FillTime&) = delete;
    FillTime& operator=(const FillTime&) = delete;

private:
    PortConfig* pc_;
    std::function<bool()> cancel_;
    int fd_ = -1;
};

}  // namespace

SendEnd module_link_send_end(LinkError why)
{
    if (why == LinkError::NONE)
        return SendEnd::DONE;
    if (why == LinkError::CANCELLED)
        return SendEnd::STOPPED;
    return link_error_lost(why) ? SendEnd::FAILED : SendEnd::HELD;
}

SendOutcome module_link_send_outcome(ModuleLink& ml, std::span<const uint8_t> data,
                                     const PacedSendOptions& opt)
{
    const bool raw = !ml.link && ml.pc && ml.pc->protocol == PROTOCOL_RAW;
    const uint64_t written = ml.pc ? ml.pc->written : 0;
    const long sent = module_link_send_paced(ml, data, opt);
    SendOutcome out;
    if (sent >= 0 && size_t(sent) == data.size()) {
        out.handed = data.size();
        out.confirmed = raw ? 0 : data.size();
        return out;
    }
    out.why = ml.last == LinkError::NONE ? LinkError::HELD : ml.last;
    out.end = module_link_send_end(out.why);
    if (sent < 0)
        return out;
    if (raw) {
        out.handed = size_t(std::min<uint64_t>(ml.pc->written - written, data.size()));
    } else {
        // The chunk after the confirmed ones may be on its way (a frame written, its
        // acknowledge not come; a post that failed half-way).
        out.confirmed = size_t(sent);
        out.handed = out.confirmed + chunk_bound(ml, opt, data.size() - out.confirmed);
    }
    return out;
}

SendOutcome module_link_after_drop(SendOutcome out, long held, bool counted)
{
    if (held < 0)
        return out;
    const size_t maybe = com_maybe_dropped(out.handed, held, counted);
    if (counted) {
        out.handed -= maybe;  // what left the driver went on the line
        out.confirmed = out.handed;
    } else {
        out.confirmed = std::max(out.confirmed, out.handed - maybe);
    }
    return out;
}

RecordEnd module_link_complete_record(ModuleLink& ml, std::span<const uint8_t> stream,
                                      const SendOutcome& sent, const PacedSendOptions& opt,
                                      const std::function<bool()>& abort)
{
    RecordEnd r;
    if (sent.end == SendEnd::DONE || sent.end == SendEnd::FAILED)
        return r;
    r.hi = std::min(sent.handed, stream.size());
    r.lo = std::min(sent.confirmed, r.hi);
    const bool raw = !ml.link && ml.pc && ml.pc->protocol == PROTOCOL_RAW;
    // Stopped between frames: nothing was on its way (a frame cut in its writing is one the
    // module drops), so the fill completes exactly where the module is.
    if (framed(ml) && sent.why == LinkError::CANCELLED && !ml.pc->in_flight.waiting)
        r.hi = r.lo;
    if (framed(ml) && ml.pc->in_flight.waiting && com_is_open(*ml.pc)) {
        // The frame the stop found waiting for its acknowledge: awaited for the rest of its
        // wait, so that a late acknowledge is not taken for a fill frame's, and counted when
        // it comes (the module took it).
        const size_t frame = ml.pc->in_flight.data;
        if (proto_settle(*ml.pc, abort))
            r.lo = std::min(std::max(r.lo, sent.confirmed + frame), r.hi);
    }
    if (raw) {
        if (!com_is_open(*ml.pc))
            return r;
        // What the driver held never reaches the module; what left it does. A driver that
        // cannot tell leaves anything from nothing on possible.
        r.dropped = com_output_held(*ml.pc);
        com_discard_output(*ml.pc);
        if (r.dropped >= 0)
            r.lo = std::max(r.lo, r.hi - std::min(size_t(r.dropped), r.hi));
    }
    r.fill = upload_fill_for(stream, r.lo, r.hi);
    r.sent = true;
    if (r.fill.empty())
        return r;
    const std::vector<uint8_t> fill = upload_fill_bytes(r.fill);

    // The fill's own time; a stop of the send ends none of its waits.
    const size_t chunk = std::max<size_t>(chunk_bound(ml, opt, fill.size()), 1);
    const size_t line_bytes = fill.size() + (raw ? 0 : (fill.size() / chunk + 1) * FRAME_COST);
    const int line_ms = ml.pc ? com_line_ms(*ml.pc, long(line_bytes)) : 0;
    const uint64_t until = clock_now_ms() + uint64_t(2 * line_ms + FILL_SPARE_MS);
    const std::function<bool()> ended = [until, &abort] {
        return clock_now_ms() >= until || (abort && abort());
    };
    FillTime time(ml.pc, ended);
    ModuleLink fl = ml;
    fl.stop = nullptr;
    fl.pause = {};
    fl.stopped_by = ended;
    // Its own time ends the wait for the acknowledge of its packet in flight too.
    fl.settle_stopped = false;
    // The send's pacing, without its callbacks and without asking the packet size again.
    PacedSendOptions fo = opt;
    fo.ask_packet = false;
    fo.stop = {};
    fo.progress = {};
    fo.output = {};
    r.sent = module_link_send_paced(fl, fill, fo) == long(fill.size());
    ml.last = fl.last;
    return r;
}
