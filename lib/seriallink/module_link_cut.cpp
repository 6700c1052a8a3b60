// How a send ended, and the fill that leaves the module ready after one that ended early.
#include "seriallink/module_link.h"

#include "module_link_internal.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "platform/clock.h"
#include "platform/wake_set.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"

namespace {

// Line bytes a frame of the fill costs beyond its data: its head and check, the acknowledge,
// the room request and its reply.
constexpr size_t FRAME_COST = 16;
// Frame bytes beyond the data: a small frame's type, length and sum; a short frame's type, two
// length bytes and two CRC bytes.
constexpr size_t SMALL_FRAME_EXTRA = 3;
constexpr size_t SHORT_FRAME_EXTRA = 5;
// The step in which a port that counts its output is asked whether an earlier program's bytes
// have gone.
constexpr int LINE_ASK_MS = 20;
// A wait for an earlier program's bytes this long or longer is said.
constexpr int64_t LINE_WAIT_SAID_MS = 2000;
// What a port's own hardware may hold beyond the queue it counts (a UART's transmit FIFO).
constexpr long LINE_FIFO_BYTES = SERIAL_FIFO_BYTES;
// Milliseconds times baud over this: the bytes of 10 bits the line carries in that time.
constexpr int64_t MS_BYTES_TEN_BITS = 10000;
// Beyond a fill's line time before the line's rate changes back.
constexpr uint64_t FILL_LINE_SPARE_MS = 20;
// A fill a note names is given twice its line time and this long: a module that takes nothing of
// it by then does not take it at all (it speaks no protocol the note names).
constexpr uint64_t FILL_OWN_SPARE_MS = 3000;

bool framed(const ModuleLink& ml)
{
    return !ml.link && ml.pc && ml.pc->protocol != PROTOCOL_RAW;
}

bool raw_port(const ModuleLink& ml)
{
    return !ml.link && ml.pc && ml.pc->protocol == PROTOCOL_RAW;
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

// The line time of a fill of n bytes sent as opt paces it.
int fill_line_ms(const ModuleLink& ml, const PacedSendOptions& opt, size_t n)
{
    if (!ml.pc || ml.link || n == 0)
        return 0;
    const size_t chunk = std::max<size_t>(chunk_bound(ml, opt, n), 1);
    const size_t line_bytes = n + (raw_port(ml) ? 0 : (n / chunk + 1) * FRAME_COST);
    return com_line_ms(*ml.pc, long(line_bytes));
}

// The port's waits end when the fill's abort says so, not when the send's stop says so, for as
// long as the fill goes: only a module that stops taking it (a packet's own attempts, the
// line's own hold) or the abort ends it. They sleep on the program's cancel descriptor (what
// stops the program may end the fill), joined for a fill with a time of its own (until_ms on
// clock_now_ms, 0: none) by a timer that wakes them once that time is up. Without the
// program's descriptor the abort is asked as the port's waits ask a cancel that nothing wakes
// them for.
class FillWaits {
public:
    FillWaits(PortConfig* pc, std::function<bool()> abort, uint64_t until_ms) : pc_(pc)
    {
        if (!pc_)
            return;
        cancel_ = std::exchange(pc_->cancel, std::move(abort));
        fd_ = pc_->cancel_fd;
        if (fd_ < 0 || until_ms == 0)
            return;
        // A timer that cannot be made leaves the abort to be asked.
        pc_->cancel_fd = -1;
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
        const uint64_t now = clock_now_ms();
        const uint64_t ms = until_ms > now ? until_ms - now : 0;
        itimerspec at{};
        at.it_value = {.tv_sec = time_t(ms / 1000), .tv_nsec = long(ms % 1000) * 1000000L + 1};
        if (timer_ >= 0 && timerfd_settime(timer_, 0, &at, nullptr) == 0 && wake_.add(fd_) &&
            wake_.add(timer_))
            pc_->cancel_fd = wake_.fd();
    }
    ~FillWaits()
    {
        if (!pc_)
            return;
        pc_->cancel = std::move(cancel_);
        pc_->cancel_fd = fd_;
        if (timer_ >= 0)
            ::close(timer_);
    }
    FillWaits(const FillWaits&) = delete;
    FillWaits& operator=(const FillWaits&) = delete;

private:
    PortConfig* pc_;
    std::function<bool()> cancel_;
    int fd_ = -1;
    int timer_ = -1;
    WakeSet wake_;
};

// What is left of fill once the module took its first `taken` bytes (acknowledged frames): of
// its erased bytes only; what follows them is kept whole.
UploadFill fill_left(UploadFill fill, size_t taken)
{
    if (taken == 0 || fill.bytes == 0)
        return fill;
    fill.bytes -= std::min(taken, fill.bytes);
    fill.lead = UploadLead::NONE;  // the first byte went
    return fill;
}

// Sends fill bytes as the module takes its input, paced as opt says (without its callbacks and
// without asking the packet size again); its waits end only at abort, which ends them at the
// latest once until_ms (on clock_now_ms; 0: no such time) has come. True when all went; taken:
// the bytes the module is known to have taken (acknowledged frames; raw, none is known).
bool send_fill(ModuleLink& ml, std::span<const uint8_t> fill, const PacedSendOptions& opt,
               const std::function<bool()>& abort, size_t* taken = nullptr, uint64_t until_ms = 0)
{
    FillWaits waits(ml.link ? nullptr : ml.pc, abort, until_ms);
    ModuleLink fl = ml;
    fl.stop = nullptr;
    fl.pause = {};
    fl.stopped_by = abort;
    // The abort ends the wait for the acknowledge of its packet in flight too.
    fl.settle_stopped = false;
    PacedSendOptions fo = opt;
    fo.ask_packet = false;
    fo.stop = {};
    fo.progress = {};
    fo.output = {};
    const long went = module_link_send_paced(fl, fill, fo);
    const bool sent = went == long(fill.size());
    if (taken)
        *taken = framed(ml) || sent ? size_t(std::max(went, 0L)) : 0;
    ml.last = fl.last;
    if (sent && raw_port(ml))
        com_flush(*ml.pc, ml.pc->com.write_timeout_ms + 2 * com_line_ms(*ml.pc, long(fill.size())));
    return sent;
}

// How a wait for the line ended.
enum class LineWait { FREE, STOPPED, GONE };

// Waits until the line has carried what the note says it may still carry (until busy_until on
// the notes' clock), or, on a port that counts its output, until the port says it holds none
// (and its FIFO has had its time); a stop or the port's end ends it at once.
LineWait await_line(ModuleLink& ml, int64_t busy_until, const std::function<bool()>& stop)
{
    PortConfig& pc = *ml.pc;
    const bool counted = com_output_counted(pc);
    bool held_none = false;
    for (;;) {
        if (stop())
            return LineWait::STOPPED;
        if (!com_is_open(pc) || com_removed(pc))
            return LineWait::GONE;
        const int64_t left = busy_until - line_note_now_ms();
        if (left <= 0 || held_none)
            return LineWait::FREE;
        int ms = int(counted ? std::min<int64_t>(left, LINE_ASK_MS) : left);
        if (counted && com_pending(pc) == 0) {
            held_none = true;
            ms = com_line_ms(pc, LINE_FIFO_BYTES) + int(FILL_LINE_SPARE_MS);
        }
        if (!module_link_wait(ml, ms))
            return LineWait::STOPPED;
    }
}

// Says that the line's note cannot be written (why), once each time the port opens.
void note_unwritten(const ModuleLink& ml, const std::string& why)
{
    if (!ml.pc || ml.pc->note_failure_said)
        return;
    ml.pc->note_failure_said = true;
    module_link_notice(ml, line_note_unwritten(why));
}

void note_store(const ModuleLink& ml, const LineNote& note)
{
    std::string why;
    if (!line_note_store(*ml.pc, note, &why))
        note_unwritten(ml, why);
}

// Changes the line's note where there is one (line_note_change), and says where it could not be
// written.
void note_change(const ModuleLink& ml, const std::function<bool(LineNote&)>& change)
{
    std::string why;
    if (!line_note_change(
            *ml.pc, [&](LineNote& note, bool found) { return found && change(note); }, &why))
        note_unwritten(ml, why);
}

// The line's note after a fill: the module outside every command once it went, else still
// somewhere the fill was to complete; the line busy for the fill's time.
void note_after_fill(const ModuleLink& ml, const UploadFill& left, int line_ms)
{
    if (ml.link || !ml.pc)
        return;
    note_change(ml, [&](LineNote& note) {
        note.fill = left;
        // What the line may still carry now: what the port did not drop, and the fill behind it.
        note.busy_until_ms =
            line_note_now_ms() + std::max(line_ms, com_line_ms(*ml.pc, com_output_ahead(*ml.pc)));
        // Written now: a note of an earlier boot would have its fill taken for its most again.
        note.boot = line_note_boot();
        return true;
    });
}

const char* protocol_words(int protocol)
{
    return protocol == PROTOCOL_SMALL   ? "in the small protocol"
           : protocol == PROTOCOL_SHORT ? "in the short protocol"
                                        : "raw";
}

// A time in whole seconds, rounded up.
std::string seconds_text(uint64_t ms)
{
    return std::to_string((ms + 999) / 1000) + " s";
}

}  // namespace

SendEnd module_link_send_end(LinkError why)
{
    if (why == LinkError::NONE)
        return SendEnd::DONE;
    if (why == LinkError::CANCELLED)
        return SendEnd::STOPPED;
    return link_error_lost(why) ? SendEnd::FAILED : SendEnd::HELD;
}

SendOutcome module_link_send_outcome(ModuleLink& ml, std::span<const uint8_t> stream,
                                     const PacedSendOptions& opt, size_t from)
{
    from = std::min(from, stream.size());
    if (ml.link ? !ml.sim : !ml.pc || !com_is_open(*ml.pc)) {
        module_link_fail(ml, LinkError::NOT_OPEN);
        return SendOutcome{
            .end = SendEnd::FAILED, .why = LinkError::NOT_OPEN, .handed = from, .confirmed = from};
    }
    SendTally tally(ml, stream, opt.fill_limit, from);
    const long went = module_link_paced(ml, stream, from, opt, &tally);
    // Its caller kept the tail back: a whole send of the bytes before it.
    if (ml.last == LinkError::NONE && from + size_t(std::max(went, 0L)) < stream.size())
        tally.kept(from + size_t(went));
    return tally.end(ml.last);
}

// ---- SendTally

SendTally::SendTally(ModuleLink& ml, std::span<const uint8_t> stream, size_t fill_limit,
                     size_t from)
    : ml_(ml), stream_(stream), size_(stream.size()), from_(std::min(from, stream.size())),
      written_(ml.pc ? ml.pc->written : 0), sent_(from_), lo_(from_),
      note_(ml.link ? nullptr : ml.pc, stream, fill_limit)
{
    if (note_.active()) {
        // The port's clock from here on is the one its writes read; the notes' clock is that
        // one moved by what lies between them now.
        com_output_ahead(*ml.pc);
        clock_offset_ms_ = line_note_now_ms() - ml.pc->dev.clock_us / 1000;
        if (raw_port(ml))
            raw_pc_ = ml.pc;
        else
            framed_ = true;
        if (raw_pc_ && ml.pc->dev.counts_output) {
            // What the driver holds when the sender is killed still goes, for as long as the
            // port's close waits for it: the module is then at the place handed over, which
            // the note names exactly.
            const int wait_ms = serial_close_wait_ms(ml.pc->dev);
            carried_at_close_ =
                wait_ms < 0
                    ? SIZE_MAX
                    : size_t(int64_t(wait_ms) * std::max(ml.pc->baud, 0) / MS_BYTES_TEN_BITS);
            counted_ = true;
        }
        // A note removed while the line holds the send back is written anew meanwhile.
        waited_pc_ = ml.pc;
        port_waited_ = std::exchange(ml.pc->on_wait, [this] {
            note_.waiting();
            if (port_waited_)
                port_waited_();
        });
    }
    say_note_failure();
}

SendTally::~SendTally()
{
    if (waited_pc_)
        waited_pc_->on_wait = std::move(port_waited_);
}

void SendTally::say_note_failure()
{
    if (note_said_ || note_.failure().empty())
        return;
    note_said_ = true;
    note_unwritten(ml_, note_.failure());
}

size_t SendTally::handed_raw() const
{
    return from_ + size_t(std::min<uint64_t>(ml_.pc->written - written_, size_ - from_));
}

long SendTally::ahead() const
{
    return ml_.pc && !ml_.link ? com_output_ahead(*ml_.pc) : 0;
}

size_t SendTally::on_line(long ahead) const
{
    // Raw bytes of this send handed to the driver are under way until the line has carried
    // them.
    return raw_port(ml_) ? std::min(handed_raw() - from_, size_t(std::max(ahead, 0L))) : 0;
}

void SendTally::check(size_t n)
{
    if (!note_.active())
        return;
    // Checked chunk after chunk at the clock the port read at its last write, which the
    // pacing loop has just read: the note is written only where what it says changes, and a
    // raw send skips the checks while they cannot change it.
    PortConfig& pc = *ml_.pc;
    const int64_t now_us = pc.dev.clock_us;
    if (!raw_port(ml_))
        return;  // frames: going's
    const RawNoteAt at{
        .written = pc.written, .clock_us = now_us, .line_free_us = pc.dev.line_free_us, .chunk = n};
    if (quiet_.holds(at))
        return;
    const RawNoteSend send{.from = from_,
                           .size = size_,
                           .written0 = written_,
                           .baud = pc.baud,
                           .offset_ms = clock_offset_ms_,
                           .carried_at_close = carried_at_close_};
    const RawNoteCheck c = raw_note_check(send, sent_, at, com_output_ahead_at(pc, now_us));
    // What the line has carried stays carried; what the port carries out at its close reaches
    // the module too, unless the send's end drops it.
    lo_ = std::max(lo_, c.lo);
    note_.going(std::max(lo_, c.kept), c.hi, c.line_ms, 0, c.busy_ms - c.line_ms);
    if (!pc.dev.counts_output)
        quiet_ = raw_note_quiet(send, at, lo_,
                                {.held_lo = note_.held_lo(),
                                 .held_hi = note_.held_hi(),
                                 .busy_until_ms = note_.busy_until_ms()});
}

void SendTally::frame(size_t n)
{
    frame_ = n;
    frame_baud_ = ml_.pc->baud;
    frame_ms_ = com_line_ms(*ml_.pc, long(n + FRAME_COST));
}

SendOutcome SendTally::end(LinkError why)
{
    SendOutcome out;
    const bool raw = raw_port(ml_);
    const long ahead = this->ahead();
    const int line_ms = ml_.pc && !ml_.link ? com_line_ms(*ml_.pc, ahead) : 0;
    if (why == LinkError::NONE && sent_ == size_) {
        out.handed = size_;
        out.confirmed = raw ? from_ : size_;
        note_.ended(note_.fill_at(size_), line_ms);
        say_note_failure();
        return out;
    }
    out.why = why == LinkError::NONE ? LinkError::HELD : why;
    out.end = module_link_send_end(out.why);
    if (raw) {
        out.handed = handed_raw();
        out.confirmed = from_;
    } else {
        out.confirmed = sent_;
        out.handed = sent_;
        // A frame that left whole without its acknowledge may have been taken; one cut in its
        // writing the module drops. A post that failed may have gone in part.
        const size_t extra =
            ml_.pc && ml_.pc->protocol == PROTOCOL_SHORT ? SHORT_FRAME_EXTRA : SMALL_FRAME_EXTRA;
        const bool whole =
            ml_.link || (ml_.pc && ml_.pc->written - chunk_written_ >= uint64_t(going_ + extra));
        if (going_ > 0 && whole)
            out.handed = std::min(sent_ + going_, size_);
    }
    // The module took at least what the line has carried of the raw bytes, and every frame
    // acknowledged.
    const size_t lo = raw ? std::max(lo_, out.handed - on_line(ahead)) : out.confirmed;
    note_.left(lo, out.handed, line_ms);
    say_note_failure();
    return out;
}

void SendTally::handed_over()
{
    const size_t at = raw_port(ml_) ? handed_raw() : sent_;
    const int line_ms = ml_.pc && !ml_.link ? com_line_ms(*ml_.pc, ahead()) : 0;
    note_.ended(note_.fill_at(at), line_ms);
    say_note_failure();
}

void SendTally::kept(size_t at)
{
    size_ = std::min(size_, std::max(at, sent_));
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
    const bool raw = raw_port(ml);
    if (framed(ml) && ml.pc->in_flight.waiting && com_is_open(*ml.pc)) {
        // The frame the stop found waiting for its acknowledge: awaited for the rest of its
        // wait, so that a late acknowledge is not taken for a fill frame's, and counted when
        // it comes (the module took it). Without it, it may have been taken or not.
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
    if (opt.fill_limit > 0)
        r.fill.bytes = std::min(r.fill.bytes, opt.fill_limit);
    r.sent = true;
    size_t taken = 0;
    if (!r.fill.empty()) {
        const int rate =
            ml.pc ? (com_get_baud(*ml.pc) > 0 ? com_get_baud(*ml.pc) : ml.pc->baud) : 0;
        const std::vector<uint8_t> fill = upload_fill_bytes(r.fill, rate);
        const uint64_t written = raw ? ml.pc->written : 0;
        r.sent = send_fill(ml, fill, opt, abort, &taken);
        // Raw bytes of an aborted fill stay on the line (nothing drops them: the port's close
        // carries them out), so the module takes them.
        if (!r.sent && raw)
            taken = size_t(std::min<uint64_t>(ml.pc->written - written, fill.size()));
    }
    // What the module was left in: nothing once the fill went, else what it still lacks (the
    // next programming completes it).
    note_after_fill(ml, r.sent ? UploadFill{} : fill_left(r.fill, taken),
                    fill_line_ms(ml, opt, r.sent ? r.fill.size() : taken));
    return r;
}

namespace {

// module_link_complete_noted, the port at the rate `asked` afterwards (0: as it is).
NotedLine complete_noted(ModuleLink& ml, const PacedSendOptions& opt, const LineNoteBounds& bounds,
                         int asked)
{
    NotedLine done;
    LineNote note;
    std::string why;
    if (ml.link || !ml.pc || !com_is_open(*ml.pc))
        return done;
    PortConfig& pc = *ml.pc;
    switch (line_note_read(pc, bounds, note, &why)) {
    case LineNoteRead::NONE: return done;
    case LineNoteRead::IGNORED: {
        // Whatever stands there goes; the next send notes the line anew.
        const std::string path = line_note_path(pc);
        module_link_notice(ml, "line note " + path + " ignored: " + why);
        if (!line_note_drop(pc, &why))
            module_link_notice(ml, "line note " + path + " cannot be removed: " + why);
        return done;
    }
    case LineNoteRead::TAKEN: break;
    }
    done.noted = true;
    done.busy = note.busy_until_ms > line_note_now_ms();
    if (!done.busy && note.fill.empty())
        return done;
    const int rate = asked > 0 ? asked : com_get_baud(pc) > 0 ? com_get_baud(pc) : pc.baud;
    const int protocol = pc.protocol;
    // What the line still carries and the fill go at the rate the module took the send at,
    // as it took it.
    if (note.rate != (com_get_baud(pc) > 0 ? com_get_baud(pc) : pc.baud) &&
        !com_set_baud(pc, note.rate)) {
        // A port that has gone ends it as in the wait; one that does not take the rate leaves
        // the note as it is, and says so.
        done.lost = pc.last == LinkError::REMOVED;
        if (!done.lost)
            module_link_notice(ml, "line note " + line_note_path(pc) + " not followed (" +
                                       com_rate_failure_text(pc, note.rate) +
                                       "): what an earlier program left on the line is not "
                                       "completed");
        return done;
    }
    pc.protocol = note.protocol;
    // What stops the link stops the waits and the fill (the port's own cancel is the fill's
    // for its time).
    const std::function<bool()> cancel = pc.cancel;
    const std::function<bool()> stop = [&ml, cancel] {
        return (ml.stop && ml.stop->load()) || (ml.stopped_by && ml.stopped_by()) ||
               (cancel && cancel());
    };
    // First an earlier program's bytes, until they have gone.
    if (done.busy) {
        const int64_t left = note.busy_until_ms - line_note_now_ms();
        if (left >= LINE_WAIT_SAID_MS)
            module_link_notice(ml, "the line still carries an earlier program's bytes: up to " +
                                       seconds_text(uint64_t(left)) + " at " +
                                       std::to_string(note.rate) + " baud");
        const LineWait waited = await_line(ml, note.busy_until_ms, stop);
        done.stopped = waited == LineWait::STOPPED;
        done.lost = waited == LineWait::GONE;
    }
    const std::vector<uint8_t> fill = upload_fill_bytes(note.fill, note.rate);
    done.fill_bytes = fill.size();
    size_t taken = 0;
    int line_ms = 0;
    if (!fill.empty() && !stop() && !done.lost) {
        // In frames no larger than the send's: the module may have been told its packet size.
        PacedSendOptions fo = opt;
        if (note.chunk > 0)
            fo.chunk = opt.chunk > 0 ? std::min(opt.chunk, note.chunk) : note.chunk;
        line_ms = fill_line_ms(ml, fo, fill.size());
        // The fill has its own time: a module that does not take it then (one that speaks no
        // protocol the note names) is not waited for any longer. A fill the module is to
        // acknowledge, or one of 2 s or more, is said.
        const uint64_t started = clock_now_ms();
        const uint64_t own = 2 * uint64_t(line_ms) + FILL_OWN_SPARE_MS;
        if (note.protocol != PROTOCOL_RAW || line_ms >= LINE_WAIT_SAID_MS)
            module_link_notice(ml, "completing what an earlier program left the module in: " +
                                       std::to_string(fill.size()) + " bytes " +
                                       protocol_words(note.protocol) + " at " +
                                       std::to_string(note.rate) + " baud, for up to " +
                                       seconds_text(own));
        const std::function<bool()> fill_ends = [&stop, until = started + own] {
            return stop() || clock_now_ms() >= until;
        };
        done.filled = send_fill(ml, fill, fo, fill_ends, &taken, started + own);
        done.lost = !com_is_open(pc) || (!done.filled && link_error_lost(ml.last));
        if (!done.filled && !stop() && !done.lost && clock_now_ms() >= started + own)
            module_link_notice(ml, "the module took " +
                                       (taken > 0 ? std::to_string(taken) : std::string("none")) +
                                       " of them in " + seconds_text(own) + ": given up");
        // The fill has its line time at its rate before the rate changes back: a driver or an
        // adapter may say it sent what is still on its way.
        if (note.rate != rate && !stop() && !done.lost) {
            const uint64_t until = started + uint64_t(line_ms) + FILL_LINE_SPARE_MS;
            const uint64_t now = clock_now_ms();
            if (until > now)
                module_link_wait(ml, int(until - now));
        }
    }
    const bool stopped = stop();
    done.stopped = done.stopped || stopped;
    pc.protocol = protocol;
    // A line whose wait was stopped may still carry the earlier bytes: it keeps their rate (its
    // program closes the port).
    if (note.rate != rate && !(done.busy && done.stopped) && com_is_open(pc))
        com_set_baud(pc, rate);
    // Sent, or not taken by a module that is not there (a module inside a record takes every
    // byte and acknowledges every frame): either way nothing is left to complete; a fill stopped
    // or cut by the port's end leaves what the module did not take, a wait that ended so the
    // note as it was.
    const bool cut = stopped || done.lost;
    if (!cut || taken > 0) {
        note.fill = cut ? fill_left(note.fill, taken) : UploadFill{};
        note.busy_until_ms = std::max(note.busy_until_ms, line_note_now_ms() + line_ms);
        note.boot = line_note_boot();  // as note_after_fill
        note_store(ml, note);
    }
    return done;
}

}  // namespace

NotedLine module_link_complete_noted(ModuleLink& ml, const PacedSendOptions& opt,
                                     const LineNoteBounds& bounds)
{
    const int asked = ml.pc && !ml.link ? ml.pc->held_baud : 0;
    const NotedLine done = complete_noted(ml, opt, bounds, asked);
    // An earlier version's note taken over that cannot be removed is named each run.
    if (ml.pc && !ml.link && com_is_open(*ml.pc))
        for (const std::string& text : line_note_earlier_said(*ml.pc))
            module_link_notice(ml, text);
    // A port opened at the line's rate goes at the rate it was opened for.
    if (asked > 0 && ml.pc->held_baud > 0 && com_is_open(*ml.pc) && !(done.busy && done.stopped))
        com_set_baud(*ml.pc, asked);
    return done;
}

void module_link_notice(const ModuleLink& ml, const std::string& text)
{
    if (ml.notice)
        ml.notice(text);
}

void module_link_line_more(ModuleLink& ml, size_t n)
{
    if (ml.link || !ml.pc || !com_is_open(*ml.pc) || n == 0)
        return;
    note_change(ml, [&](LineNote& note) {
        // They are part of what the port says the line may still carry.
        note.busy_until_ms = std::max(
            note.busy_until_ms, line_note_now_ms() + com_line_ms(*ml.pc, com_output_ahead(*ml.pc)));
        note.boot = line_note_boot();
        return true;
    });
}

void module_link_line_free(ModuleLink& ml)
{
    if (ml.link || !ml.pc || !com_is_open(*ml.pc))
        return;
    com_output_taken(*ml.pc);
    note_change(ml, [](LineNote& note) {
        const int64_t now = line_note_now_ms();
        if (!note.fill.empty() || note.busy_until_ms <= now)
            return false;
        note.busy_until_ms = now;
        return true;
    });
}
