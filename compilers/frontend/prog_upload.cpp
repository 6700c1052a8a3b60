// The programming run: port, identification, checks, sending, verify.
#include "frontend/prog_upload.h"

#include <csignal>
#include <unistd.h>

#include <algorithm>

#include "platform/clock.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "frontend/compile_driver.h"
#include "platform/crc16.h"
#include "seriallink/identify.h"
#include "seriallink/module_link.h"
#include "seriallink/port_discovery.h"
#include "frontend/prog_steps.h"
#include "frontend/report.h"
#include "seriallink/tick.h"

namespace {

// After the line has carried the last byte written, before the module counts as having it.
constexpr int64_t LINE_CARRIED_SPARE_MS = 20;

// Percentages while sending or reading back: one updating line on a terminal; elsewhere
// every tenth step on one line, so logs and pipes get no run of carriage returns.
class Progress {
public:
    Progress(ProgSession& s, bool terminal) : s_(s), terminal_(terminal) {}
    void show(int64_t done, int64_t total)
    {
        const long pct = total > 0 ? long(done * 100 / total) : 100;
        if (pct == last_)
            return;
        last_ = pct;
        if (terminal_)
            prog_say(s_, REPORT_CONSOLE, "\r%3ld%c", pct, '%');
        else
            // Every tenth once and in order, also those a large step went past.
            for (; last_tens_ < std::min(pct / 10, 9L); ++last_tens_)
                prog_say(s_, REPORT_CONSOLE, "%3ld%c ", (last_tens_ + 1) * 10, '%');
        report_output(s_.ctx, ".", REPORT_EDITOR);
    }
    // The module did not answer a frame: the attempt on the progress line (on a terminal
    // every one, elsewhere the first and every tenth).
    void retry(int attempt)
    {
        if (terminal_)
            prog_say(s_, REPORT_CONSOLE, "\r%3ld%c  no answer, retry %d ", std::max(last_, 0L), '%',
                     attempt);
        else if (attempt == 1 || attempt % 10 == 0)
            prog_say(s_, REPORT_CONSOLE, "(no answer, retry %d) ", attempt);
    }
    void ok()
    {
        if (terminal_)
            prog_say(s_, REPORT_CONSOLE, "\r100%c Ok\r\n", '%');
        else
            prog_say(s_, REPORT_CONSOLE, "100%c Ok\r\n", '%');
        report_output(s_.ctx, "Ok\r\n", REPORT_EDITOR | REPORT_LOG);
        last_ = -1;
        last_tens_ = -1;
    }
    // Ends a line that is still open before an error text.
    void end_line()
    {
        if (last_ >= 0 && !terminal_)
            report_output(s_.ctx, "\r\n", REPORT_CONSOLE);
        last_ = -1;
        last_tens_ = -1;
    }

private:
    ProgSession& s_;
    bool terminal_;
    long last_ = -1;
    long last_tens_ = -1;
};

bool progress_terminal(const HostIO& io)
{
    return io.progress_terminal < 0 ? isatty(STDOUT_FILENO) == 1 : io.progress_terminal > 0;
}

// The module shows that no answer comes, and Ctrl-C ends the exchange, while the frame layer
// tries again: installed for the time of one sending or read-back.
class RetryWatch {
public:
    RetryWatch(ProgSession& s, Progress& progress) : pc_(s.pc)
    {
        pc_.on_retry = [&progress](int attempt) {
            if (prog_interrupted())
                return false;
            progress.retry(attempt);
            return true;
        };
    }
    ~RetryWatch() { pc_.on_retry = nullptr; }
    RetryWatch(const RetryWatch&) = delete;
    RetryWatch& operator=(const RetryWatch&) = delete;

private:
    PortConfig& pc_;
};

ProgResult failed(ProgStatus status)
{
    return ProgResult{.status = status};
}

// Reports that the adapter has gone, when it has. True when it did.
bool report_removed(ProgSession& s)
{
    // The port is open for the whole run, unless the link has found it gone and closed it.
    if (com_is_open(s.pc) && !com_removed(s.pc))
        return false;
    prog_say(s, REPORT_ALL, "\r\nERROR: %s: the port has gone (adapter pulled out?) !\r\n",
             prog_port_text(s).c_str());
    return true;
}

bool report_interrupt(ProgSession& s)
{
    if (!prog_interrupted())
        return false;
    report_output(s.ctx,
                  signal_noted() == SIGINT ? "\r\nERROR: programming interrupted (Ctrl-C) !\r\n"
                                           : "\r\nERROR: programming interrupted (signal) !\r\n",
                  REPORT_ALL);
    return true;
}

// A failure after bytes went out: Ctrl-C, a port that has gone, or else the given text.
ProgResult send_failure(ProgSession& s, Progress& progress, const std::string& text)
{
    progress.end_line();
    if (report_interrupt(s))
        return failed(ProgStatus::INTERRUPTED);
    if (!report_removed(s))
        report_output(s.ctx, text, REPORT_ALL);
    return failed(ProgStatus::SEND_FAILED);
}

// Says that the write-protect test's byte could not be put back: the line's note keeps it
// for the next programming of the port.
void say_protect_kept(ProgSession& s)
{
    prog_say(s, REPORT_ALL,
             "ERROR: the byte at $%04lX of the %s that the write-protect test changed could not "
             "be put back: the next programming on %s puts it back\r\n",
             long(s.protect_at), s.prof.memory_word, prog_port_text(s).c_str());
}

// After a test whose read-back did not come in its time: once the module's late answer has
// gone by, writes the byte back and reads it back. True when it holds what it held before.
bool put_back_read(ProgSession& s, const ProgArea& area)
{
    const ProgTiming& t = s.t;
    prog_settle(s, t.protect_read);
    if (!prog_write_area_byte(s, area, uint32_t(s.protect_at), s.protect_saved) ||
        !prog_wait(s, t.protect_write_wait))
        return false;
    // A module that was slow to answer the test is given twice the test's time.
    return prog_read_area_byte(s, area, uint32_t(s.protect_at), 2 * t.protect_read,
                               2 * t.protect_small_wait) == s.protect_saved;
}

// Puts back the byte the write-protect test complemented, unless the upload went whole or has
// written that byte already (taken: the bytes of the file the module took at least): the one
// thing sent after a stop. Before the port closes the module is given the write's time; when
// the upload follows, its bytes simply queue behind the write. Where the test's read-back did
// not come, the byte put back is read back (unless the run was stopped); a byte that could not
// be put back is said, and the line's note keeps it.
void restore_protect_byte(ProgSession& s, bool closing, size_t taken = 0)
{
    if (!s.protect_changed)
        return;
    if (s.sending_started && s.sent.done()) {
        s.protect_changed = false;
        prog_protect_settled(s);
        return;
    }
    const ProgArea area = prog_protect_area(s.prof);
    const ProgArea own_area = prog_memory_area(s.prof);
    const int64_t written_at = prog_file_offset_of(
        s.file, s.prof.record_areas.empty() ? std::span(&own_area, 1) : s.prof.record_areas, area,
        uint32_t(s.protect_at));
    if (written_at >= 0 && taken > size_t(written_at)) {
        s.protect_changed = false;
        prog_protect_settled(s);
        return;
    }
    s.protect_changed = false;
    if (!com_is_open(s.pc)) {
        say_protect_kept(s);  // a port lost leaves the byte to the line's note
        return;
    }
    if (s.protect_unconfirmed && !prog_interrupted()) {
        if (put_back_read(s, area)) {
            prog_protect_settled(s);
            return;
        }
        if (!prog_interrupted()) {
            say_protect_kept(s);
            return;
        }
        // Stopped meanwhile: the byte goes back as after any stop.
    }
    std::vector<uint8_t> cmd = prog_memory_command(area, uint32_t(s.protect_at), 1, 'W');
    cmd.push_back(s.protect_saved);
    const bool sent = module_link_send(s.ml, cmd);
    if (closing) {
        // It goes behind what the line still carries: the next program waits for it too.
        if (s.sending_started)
            module_link_line_more(s.ml, cmd.size());
        tick_wait(s.t.protect_write_wait);
    }
    // Not sent: the line's note keeps the byte for the next programming.
    if (sent)
        prog_protect_settled(s);
    else if (!prog_interrupted())
        say_protect_kept(s);
}

// Why the line did not carry what was written: a stop, a port that went, or data held back.
LinkError line_failure(ProgSession& s)
{
    if (prog_interrupted())
        return LinkError::CANCELLED;
    return com_is_open(s.pc) ? LinkError::HELD : LinkError::REMOVED;
}

// Of the last done bytes written, those the line can have carried by now.
int64_t carried(ProgSession& s, int64_t done)
{
    return done - std::min<int64_t>(done, com_output_ahead(s.pc));
}

// Waits until the bytes written so far have left the port and crossed the line: the port's
// own queue first, then what the line may still carry (com_output_ahead: what was handed over
// that the line cannot have carried yet), then LINE_CARRIED_SPARE_MS for the far end to take
// the last byte in; the progress follows when shown. False when the data did not leave or the
// port hung up (reported; a port that goes while the line carries the data, at once).
bool wait_line(ProgSession& s, Progress& progress, int64_t done, int64_t total, bool shown = true)
{
    const int line = com_line_ms(s.pc, long(done));
    if (!com_flush(s.pc, s.pc.com.write_timeout_ms + 2 * line)) {
        progress.end_line();
        if (!report_interrupt(s) && !report_removed(s))
            prog_say(s, REPORT_ALL, "\r\nERROR: %s: the data did not leave the port !\r\n",
                     prog_port_text(s).c_str());
        return false;
    }
    int64_t until = -1;  // once the line has carried them: the end of the spare time
    for (;;) {
        if (report_interrupt(s))
            return false;
        if (!com_is_open(s.pc) || com_removed(s.pc)) {
            progress.end_line();
            report_removed(s);
            return false;
        }
        const long ahead = com_output_ahead(s.pc);
        if (shown)
            progress.show((done - std::min<int64_t>(done, ahead)) * total /
                              std::max<int64_t>(done, 1),
                          total);
        const int64_t now = int64_t(clock_now_ms());
        if (ahead > 0) {
            clock_sleep_ms(uint32_t(std::clamp(com_line_ms(s.pc, ahead), 1, 50)));
            continue;
        }
        if (until < 0)
            until = now + LINE_CARRIED_SPARE_MS;
        if (now >= until)
            return true;
        clock_sleep_ms(uint32_t(std::min<int64_t>(50, until - now)));
    }
}

// The rate the file goes at, and the module's baud command when it changes.
// False when the rate is not possible.
bool choose_rate(ProgSession& s, int found_index, bool& changed)
{
    const CompileOptions& o = s.ctx.options;
    const auto& rates = s.prof.rates;
    const int found = found_index >= 0 ? rates[size_t(found_index)] : 9600;
    int rate = o.baud_rate > 0 ? o.baud_rate : found;
    changed = false;
    const auto& slow = s.prof.slow_rows;
    const int limit = std::find(slow.begin(), slow.end(), s.row) != slow.end()
                          ? s.prof.slow_rate_limit
                          : s.prof.raw_rate_limit;
    if (!prog_small(s) && rate > limit) {
        prog_say(s, REPORT_ALL, s.prof.raw_rate_message, rate);
        if (!(o.autoscan || s.prof.always_scan))
            return false;
        rate = limit;
    }
    if (!(o.autoscan || s.prof.always_scan) || rate == found)
        return true;
    const bool listed = std::find(rates.begin(), rates.end(), rate) != rates.end();
    // The port is tried at the rate first (resting at it and again at the found one); then
    // ESC '+' index, in the small protocol as a data frame written without waiting for its
    // acknowledge (which may come at either rate); the module's time to change its rate, then
    // the port's.
    if (prog_interrupted())
        return false;
    const bool set = listed && module_link_set_baud(s.ml, rate,
                                                    {.form = BaudForm::SHORT,
                                                     .frame_unacknowledged = true,
                                                     .probe_ms = s.t.baud_wait * TICK_MS,
                                                     .settle_ms = s.t.baud_module_wait * TICK_MS,
                                                     .drain = false,
                                                     .after_ms = s.t.baud_wait * TICK_MS}) >= 0;
    if (prog_interrupted())
        return false;
    if (!set) {
        // A port that has gone says so; one that failed otherwise, how.
        const bool gone = listed && (s.ml.last == LinkError::REMOVED || !com_is_open(s.pc));
        if (gone && report_removed(s))
            return false;
        prog_say(s, REPORT_ALL, "%s: it is not possible to change baudrate to %ld baud\r\n",
                 prog_port_text(s).c_str(), long(rate));
        // A rate the port did not refuse failed for another reason: said as it is. Either way
        // the module and the port stay at the rate it answered at.
        if (listed && s.ml.last != LinkError::SETUP)
            prog_say(s, REPORT_ALL, "(%s)\r\n", com_rate_failure_text(s.pc, rate).c_str());
        if (gone)
            return false;
        // The module is given the same pause as after a change before anything more is sent.
        prog_wait(s, s.t.baud_module_wait);
        prog_wait(s, s.t.baud_wait);
        return !prog_interrupted();
    }
    changed = true;
    return true;
}

ProgResult refused(ProgSession& s, Progress& progress, long filepos)
{
    progress.end_line();
    prog_say(s, REPORT_ALL, "\r\nERROR: Cannot program %s at filepos %ld !\r\n", s.prof.memory_word,
             filepos);
    return failed(ProgStatus::SEND_FAILED);
}

// Why a write did not go out in time: the module held CTS low, or (without a handshake) the
// port itself did not send.
std::string write_timeout_text(const ProgSession& s)
{
    if (s.pc.handshake)
        return "\r\nERROR: Timeout (CTS) !\r\n";
    return text_format("\r\nERROR: Timeout, %s does not send the data !\r\n",
                       prog_port_text(s).c_str());
}

ProgResult send_raw(ProgSession& s, size_t total, Progress& progress)
{
    const size_t chunk = size_t(std::max(1, s.pc.block_size));
    s.sending_started = true;
    SendTally tally(s.ml, {s.file.data(), total}, size_t(std::max(s.prof.longest_record, 0)));
    for (size_t at = 0; at < total; at += chunk) {
        if (report_interrupt(s)) {
            s.sent = tally.end(LinkError::CANCELLED);
            return failed(ProgStatus::INTERRUPTED);
        }
        const size_t n = std::min(chunk, total - at);
        tally.going(n);
        if (!module_link_send(s.ml, {s.file.data() + at, n})) {
            s.sent = tally.end(s.ml.last);
            return send_failure(s, progress, write_timeout_text(s));
        }
        tally.went(n);
        // A refusal the module has sent by now, without waiting for one.
        uint8_t answer = 0;
        if (module_link_read(s.ml, &answer, 1) == 1 && answer == 'E') {
            s.sent = tally.end(LinkError::BAD_REPLY);
            return refused(s, progress, long(at + n));
        }
        progress.show(carried(s, int64_t(at + n)), int64_t(total));
    }
    // Everything must have reached the module before it is done; it answers a refused write
    // while the next bytes are already under way, so look for its answer once more.
    if (!wait_line(s, progress, int64_t(total), int64_t(total))) {
        s.sent = tally.end(line_failure(s));
        return failed(prog_interrupted() ? ProgStatus::INTERRUPTED : ProgStatus::SEND_FAILED);
    }
    s.sent = tally.end(LinkError::NONE);
    uint8_t answer = 0;
    const int got = prog_answer(s, &answer, 1, s.t.last_answer, 0);
    if (got == 1 && answer == 'E')
        return refused(s, progress, long(total));
    if (got < 1 && !com_flush(s.pc, 0))
        return send_failure(
            s, progress,
            text_format("\r\nERROR: %s: no answer after sending !\r\n", prog_port_text(s).c_str()));
    return {};
}

// Before a small-protocol upload: the module's packet size and time-out. The chunk size.
size_t small_start(ProgSession& s)
{
    PortConfig& pc = s.pc;
    const ProgrammerProfile& prof = s.prof;
    if (!prof.small_prelude.empty()) {
        prog_write(s, prof.small_prelude);
        prog_settle(s, s.t.prelude_wait);
    }
    const int half = std::max(1, prof.reply_timeout / 2);
    if (prof.reply_timeout > 0) {
        pc.cts_limit = half;
        pc.timing.ack_wait = half;
    }
    size_t chunk = size_t(std::clamp(prof.small_chunk, 1, 255));
    if (prof.ask_packet && !prog_interrupted()) {
        const int largest = module_link_largest_packet(s.ml);
        if (largest > 1) {
            const uint8_t packet[] = {'D', 64, uint8_t(prof.reply_timeout > 0 ? half : 0)};
            module_link_command(s.ml, packet);
            chunk = size_t(std::min(largest - 1, 255));
        }
    }
    return chunk;
}

ProgResult send_small(ProgSession& s, size_t total, Progress& progress)
{
    PortConfig& pc = s.pc;
    pc.retries = s.t.program_retries;
    const size_t chunk = small_start(s);
    RetryWatch watch(s, progress);
    PacedSendOptions paced;
    paced.chunk = int(chunk);
    paced.room = s.prof.room_asks ? PacedRoom::ASK : PacedRoom::NONE;
    paced.room_asks = std::max(s.t.room_asks, 1);
    paced.room_pause_ms = s.t.room_sleep_ms;
    paced.stop = prog_interrupted;
    // The module answers data it cannot program with 'E' in its output.
    long refused_at = -1;
    paced.output = [&](std::span<const uint8_t> out, size_t sent) {
        if (out[0] != 'E')
            return true;
        refused_at = long(sent);
        return false;
    };
    paced.fill_limit = size_t(std::max(s.prof.longest_record, 0));
    // A packet sent again may have been taken twice. Until the close command goes, that keeps
    // the command back for a read-back of the image (as the verify does); a copy of the packet
    // that ends the close command comes to a module that has the whole image already.
    const uint64_t resent_at_start = pc.resent;
    uint64_t resent_before_last = resent_at_start;
    const size_t close_at = s.file.size() - std::min(s.file.size(), s.prof.close_command.size());
    if (total == s.file.size()) {
        paced.keep_from = close_at;
        paced.keep_tail = [&] { return pc.resent != resent_at_start; };
    }
    paced.progress = [&](size_t sent, size_t) {
        if (sent < total)
            resent_before_last = pc.resent;
        progress.show(carried(s, int64_t(sent)), int64_t(total));
        return true;
    };
    // The fill of a send that ends early goes in the same frames, without these callbacks.
    s.paced = paced;
    s.paced.stop = {};
    s.paced.output = {};
    s.paced.progress = {};
    s.paced.keep_tail = {};
    s.sending_started = true;
    s.sent = module_link_send_outcome(s.ml, {s.file.data(), total}, paced);
    if (refused_at >= 0)
        return refused(s, progress, refused_at);
    if (!s.sent.done())
        return send_failure(s, progress, "\r\nERROR: Timeout, the module takes no more data !\r\n");
    s.close_kept = s.sent.handed < s.file.size();
    // The module has acknowledged every frame: a stop while the line is waited for cuts none.
    if (!wait_line(s, progress, int64_t(total), int64_t(total)))
        return failed(prog_interrupted() ? ProgStatus::INTERRUPTED : ProgStatus::SEND_FAILED);
    // A packet that began the close command without ending it went again: the module may have
    // taken its data twice, and a module that has restarted with its image is read back no more.
    if (!s.close_kept && resent_before_last != resent_at_start) {
        progress.end_line();
        prog_say(s, REPORT_ALL,
                 "\r\nERROR: a packet of the close command was sent again, the %s cannot be "
                 "read back: program it again !\r\n",
                 s.prof.memory_word);
        return failed(ProgStatus::VERIFY_FAILED);
    }
    return {};
}

// Reads n bytes of the module's answer into out: raw pieces get their own line time on top
// of the usual wait; in the small protocol, fetches that bring nothing (or a damaged answer,
// or one of another kind: asked again) fail the read once there were too many in a row.
bool read_answer(ProgSession& s, uint8_t* out, size_t n)
{
    if (!prog_small(s)) {
        for (size_t at = 0; at < n;) {
            const size_t piece = std::min(n - at, size_t(s.prof.verify_piece));
            const int ms = s.t.verify_read * TICK_MS + com_line_ms(s.pc, long(piece) + 16);
            if (module_link_answer(s.ml, out + at, int(piece), {.answer_ms = ms}) != int(piece))
                return false;
            at += piece;
        }
        return true;
    }
    int empty = 0;
    for (size_t at = 0; at < n;) {
        const int got = module_link_read(s.ml, out + at, int(n - at));
        if (got < 0 && s.ml.last != LinkError::BAD_CHECK && s.ml.last != LinkError::BAD_REPLY)
            return false;
        if (got <= 0) {
            if (++empty > s.t.verify_fetch_asks)
                return false;
            tick_wait(0);
            continue;
        }
        empty = 0;
        at += size_t(got);
    }
    return true;
}

ProgResult verify(ProgSession& s, Progress& progress)
{
    const ProgFileFacts& f = s.facts;
    // At least the pause, in whole ticks; a stop ends it.
    if (!prog_wait(s, (s.t.verify_pause_ms + TICK_MS - 1) / TICK_MS) && report_interrupt(s))
        return failed(ProgStatus::INTERRUPTED);
    report_output(s.ctx, "Verify:", REPORT_ALL);
    report_output(s.ctx, "\r\n", REPORT_CONSOLE);
    RetryWatch watch(s, progress);
    if (s.row != s.prof.quiet_row && (s.prof.verify_banner_format || s.prof.verify_text)) {
        // Clears the inside of the module's progress bar and writes "verify" into it.
        std::string text = s.prof.verify_text
                               ? s.prof.verify_text(f)
                               : text_format(s.prof.verify_banner_format, f.bar[0] + 1,
                                             f.bar[1] + 1, f.bar[2] - 1, f.bar[3] - 1);
        prog_send(s, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    // Read requests of a step's size (the image over the bar's steps); a stretch's last
    // request also takes what is left of it when that is less than a step.
    const std::vector<ProgSpan> spans = prog_verify_spans(s);
    const int64_t size = f.size_needed - std::min<int64_t>(s.prof.verify_from, f.size_needed);
    const int64_t steps = std::max<int64_t>(1, std::min<int64_t>(f.bar[5], size));
    const int64_t step = std::max<int64_t>(1, size / steps);
    int64_t read = 0;
    uint8_t k = 0;
    static constexpr uint8_t STEP_BAR[] = {PROG_ESC, 'B', 'A', 2};
    const std::span<const uint8_t> bar =
        s.prof.verify_bar.empty() ? std::span<const uint8_t>(STEP_BAR) : s.prof.verify_bar;
    uint16_t crc = CRC16_XMODEM_START;
    int64_t bad = -1;
    std::vector<uint8_t> buf;
    for (const ProgSpan& span : spans) {
        // Addresses in units: a request starts on a unit.
        const int unit = std::max(1, span.area.unit);
        const int64_t piece = std::max<int64_t>(unit, step - step % unit);
        for (int64_t at = 0; at < span.length;) {
            if (report_interrupt(s))
                return failed(ProgStatus::INTERRUPTED);
            int64_t length = std::min(piece, span.length - at);
            if (span.length - at - length < piece)
                length = span.length - at;
            const int64_t address = span.from + at;
            std::vector<uint8_t> cmd(bar.begin(), bar.end());
            cmd.push_back(++k);
            std::vector<uint8_t> req = prog_memory_command(
                span.area, uint32_t((address - span.area.base) / unit), uint32_t(length), 'R');
            cmd.insert(cmd.end(), req.begin(), req.end());
            buf.assign(size_t(length), 0);
            if (!prog_send(s, cmd) || !read_answer(s, buf.data(), buf.size())) {
                progress.end_line();
                if (report_interrupt(s))
                    return failed(ProgStatus::INTERRUPTED);
                if (!report_removed(s))
                    report_output(s.ctx, "\r\nERROR during verify (no answer)\r\n", REPORT_ALL);
                return failed(ProgStatus::VERIFY_FAILED);
            }
            crc16_feed(crc, buf);
            for (size_t i = 0; bad < 0 && i < buf.size(); ++i) {
                const size_t image_at = size_t(address) + i;
                if (image_at < s.image.size() && buf[i] != s.image[image_at])
                    bad = int64_t(image_at);
            }
            at += length;
            read += length;
            progress.show(read, size);
        }
    }
    if (crc != uint16_t(f.check) || bad >= 0) {
        progress.end_line();
        if (s.prof.verify_mismatch)
            s.prof.verify_mismatch(s, ProgVerifySums{.size = f.size_needed,
                                                     .step_rest = size % step,
                                                     .expected = uint16_t(f.check),
                                                     .computed = crc});
        if (bad >= 0)
            prog_say(s, REPORT_ALL, "\r\nERROR during verify at $%04lX\r\n", long(bad));
        else
            report_output(s.ctx, "\r\nERROR during verify\r\n", REPORT_ALL);
        return ProgResult{.status = ProgStatus::VERIFY_FAILED, .bad_address = bad};
    }
    progress.ok();
    // The module takes the image once the close command has reached it; the progress line
    // is done already.
    const size_t before = s.file.size() - std::min(s.file.size(), s.prof.close_command.size());
    SendTally tally(s.ml, s.file, size_t(std::max(s.prof.longest_record, 0)), before);
    tally.going(s.file.size() - before);
    if (!prog_send(s, s.prof.close_command)) {
        s.sent = tally.end(prog_interrupted() ? LinkError::CANCELLED : s.ml.last);
        return send_failure(s, progress, write_timeout_text(s));
    }
    tally.went(s.file.size() - before);
    const int64_t close = int64_t(s.prof.close_command.size());
    if (!wait_line(s, progress, close, close, false)) {
        s.sent = tally.end(line_failure(s));
        return failed(prog_interrupted() ? ProgStatus::INTERRUPTED : ProgStatus::SEND_FAILED);
    }
    s.sent = tally.end(LinkError::NONE);
    if (report_removed(s))
        return failed(ProgStatus::SEND_FAILED);
    return {};
}

const char* colour_words(const ProgrammerProfile& prof, int colours)
{
    if (!prof.gray_levels)
        return colours < 3 ? "monochrome" : "color";
    return colours == 4 ? "4-gray levels" : colours < 4 ? "monochrome" : "color";
}

// The identification in words: what was found, or why nothing fits.
void report_identity(ProgSession& s, const ProgIdentity& who)
{
    const ModuleDisplay& shown = who.shown;
    switch (who.status) {
    case IdentStatus::FOUND: {
        std::string words = colour_words(s.prof, shown.colours);
        if (prog_small(s))
            words += ", Smallprotokoll";
        const long kb = long(s.memory_size + 1) / 1024;
        if (s.ctx.options.autoscan)
            prog_say(s, REPORT_ALL, "found: %s %dx%d, %s, %ldkB %s, %ld baud\r\n", s.model.c_str(),
                     int(shown.width), int(shown.height), words.c_str(), kb, s.prof.size_word,
                     long(who.rate_index >= 0 ? s.prof.rates[size_t(who.rate_index)] : 0));
        else
            prog_say(s, REPORT_ALL, "found: %s %dx%d, %s, %ldkB %s\r\n", s.model.c_str(),
                     int(shown.width), int(shown.height), words.c_str(), kb, s.prof.size_word);
        return;
    }
    case IdentStatus::WRONG_MODULE: {
        const std::string have(module_name(s.ctx.modules[size_t(who.other_row)]));
        prog_say(s, REPORT_ALL,
                 "ERROR: wrong Module!\r\n(Macrofile, written for QV %s does not match with "
                 "connected QV %s)\r\n",
                 s.model.c_str(), have.c_str());
        return;
    }
    case IdentStatus::UNKNOWN_MODULE:
        prog_say(s, REPORT_ALL, "ERROR: Unknown Module!\r\n(%dx%d with %d colors)\r\n",
                 int(shown.width), int(shown.height), int(shown.colours));
        return;
    case IdentStatus::NO_ANSWER:
        if (!report_interrupt(s) && !report_removed(s))
            report_output(s.ctx, "ERROR: not found !\r\n", REPORT_ALL);
        return;
    }
}

// The module answered its identification and then no read of its memory.
ProgResult silent(ProgSession& s)
{
    if (report_interrupt(s))
        return failed(ProgStatus::INTERRUPTED);
    if (!report_removed(s))
        prog_say(s, REPORT_ALL, "ERROR: %s on %s does not answer !\r\n", s.model.c_str(),
                 prog_port_text(s).c_str());
    return failed(ProgStatus::NO_ANSWER);
}

// Opens the port at 9600 baud, and at the fixed rate when one is set without a scan.
ProgResult open_port(ProgSession& s)
{
    const CompileOptions& o = s.ctx.options;
    PortConfig& pc = s.pc;
    const std::string port_text = prog_port_text(s);
    pc.handshake = 0;
    pc.block_size = o.block_size;
    // A line that still carries an earlier program's bytes opens at their rate and is given
    // them (and the fill its note names) before any rate of ours.
    const bool opened = com_open_held(pc, o.port, 9600);
    if (!opened) {
        prog_say(s, REPORT_ALL, "\r\nERROR: cannot open %s: !\r\n", port_text.c_str());
        if (!com_last_error(pc).empty())
            prog_say(s, REPORT_ALL, "(%s)\r\n", com_last_error(pc).c_str());
        return failed(ProgStatus::PORT_FAILED);
    }
    prog_complete_noted(s);
    if (report_interrupt(s))
        return failed(ProgStatus::INTERRUPTED);
    // A port that ended while the line was given its time is said at once.
    if (report_removed(s))
        return failed(ProgStatus::PORT_FAILED);
    if (!o.autoscan && o.baud_rate > 0 && !com_set_baud(pc, o.baud_rate)) {
        prog_say(s, REPORT_ALL, "\r\nERROR: cannot open %s with %d baud !\r\n", port_text.c_str(),
                 int(o.baud_rate));
        prog_say(s, REPORT_ALL, "(%s)\r\n", com_rate_failure_text(pc, int(o.baud_rate)).c_str());
        return failed(ProgStatus::PORT_FAILED);
    }
    return {};
}

// "connecting <model>" with the address, the port and the fixed rate.
void report_connecting(ProgSession& s)
{
    const CompileOptions& o = s.ctx.options;
    std::string line = "\r\nconnecting " + s.model;
    if (o.rs485_address >= 0)
        line += text_format(" with RS485 address %d", int(o.rs485_address));
    if (!o.device_name.empty())
        line += " on \"" + o.device_name + "\"";
    else
        line += " on " + prog_port_text(s) + s.prof.port_suffix;
    if (!o.autoscan)
        line += text_format(" with %d baud", int(o.baud_rate > 0 ? o.baud_rate : 9600));
    report_output(s.ctx, line + "\r\n", REPORT_ALL);
}

// Identifies the module and, when it is the file's, measures its memory; reports what was
// found. The rate index the module answered at.
ProgResult identify_step(ProgSession& s, int& rate_index)
{
    s.pc.retries = s.t.identify_retries;
    const ProgIdentity who = prog_identify(s);
    if (who.status == IdentStatus::FOUND) {
        if (s.prof.measure)
            s.prof.measure(s);
        else
            query_eeprom_size(s);
    }
    report_identity(s, who);
    rate_index = who.rate_index;
    if (who.status != IdentStatus::FOUND)
        return failed(prog_interrupted()                     ? ProgStatus::INTERRUPTED
                      : who.status == IdentStatus::NO_ANSWER ? ProgStatus::NOT_FOUND
                                                             : ProgStatus::WRONG_MODULE);
    // A module that answers no read of its memory says nothing about its size.
    if (s.memory_silent)
        return silent(s);
    return {};
}

// What must hold before anything is sent: room for the image, the file's close command, the
// small protocol where the module needs it.
ProgResult check_before_sending(ProgSession& s)
{
    const ProgrammerProfile& prof = s.prof;
    // The image's extent counts, with a gap between its areas.
    const int64_t needed = prog_extent(s);
    if (int64_t(s.memory_size) + (prof.room_exclusive ? 0 : 1) < needed) {
        prog_say(s, REPORT_ALL, "ERROR: not enough %s Memory !  (%ld bytes are needed)\r\n",
                 prof.memory_word, long(needed));
        if (s.facts.i2c_address > 0)
            prog_say(s, REPORT_ALL, "is EEPROM with I2C-address $%02X available ?\r\n",
                     unsigned(s.facts.i2c_address));
        return failed(ProgStatus::NO_ROOM);
    }
    if (!s.facts.closed) {
        prog_say(s, REPORT_ALL, "ERROR: %s does not end with the close command, not sent !\r\n",
                 s.path.c_str());
        return failed(ProgStatus::NOT_CLOSED);
    }
    if (!prog_small(s) && prof.small_required) {
        report_output(s.ctx, prof.small_required, REPORT_ALL);
        return failed(ProgStatus::RATE_FAILED);
    }
    return {};
}

// The rate the file goes at (the module told when it changes), and "program file".
ProgResult rate_step(ProgSession& s, int rate_index)
{
    bool changed = false;
    if (!choose_rate(s, rate_index, changed)) {
        // What failed is said already.
        if (report_interrupt(s))
            return failed(ProgStatus::INTERRUPTED);
        const bool gone =
            !com_is_open(s.pc) || com_removed(s.pc) || s.ml.last == LinkError::REMOVED;
        return failed(gone ? ProgStatus::PORT_FAILED : ProgStatus::RATE_FAILED);
    }
    if (changed)
        prog_say(s, REPORT_ALL, "program file %s with %ld baud\r\n", s.path.c_str(),
                 long(com_get_baud(s.pc) ? com_get_baud(s.pc) : s.pc.baud));
    else
        prog_say(s, REPORT_ALL, "program file %s\r\n", s.path.c_str());
    return {};
}

// The write-protect test where the module has one, then the module's own settings.
ProgResult protect_step(ProgSession& s)
{
    const ProgrammerProfile& prof = s.prof;
    if (s.row != prof.quiet_row && prof.protect_test != ProgProtectTest::NONE &&
        s.ctx.options.check_write_protect) {
        const ProgProtect protect = test_write_protect(s);
        if (protect == ProgProtect::SILENT)
            return silent(s);
        if (protect == ProgProtect::PROTECTED) {
            prog_say(s, REPORT_ALL, "ERROR: %s is write protected !\r\n", s.model.c_str());
            return failed(ProgStatus::PROTECTED);
        }
    }
    if (prof.protect_restore_at_once)
        restore_protect_byte(s, false);  // the upload never writes that byte
    if (prof.before_send)
        prof.before_send(s);
    return {};
}

// Sends the file (without its close command when a verify follows) raw or in the small
// protocol; the small protocol keeps the close command back for a verify when a packet had to
// be sent again.
ProgResult send_step(ProgSession& s, Progress& progress)
{
    const size_t total =
        s.file.size() -
        (s.ctx.options.verify ? std::min(s.file.size(), s.prof.close_command.size()) : 0);
    s.close_kept = s.ctx.options.verify;
    const ProgResult sent =
        prog_small(s) ? send_small(s, total, progress) : send_raw(s, total, progress);
    // An upload that went whole leaves the test's byte as it is (written, or left as the test
    // left it): nothing more is noted of it.
    if (s.protect_changed && s.sent.done()) {
        s.protect_changed = false;
        prog_protect_settled(s);
    }
    if (sent.ok())
        progress.ok();
    if (sent.ok() && s.close_kept && !s.ctx.options.verify)
        prog_say(s, REPORT_ALL, "(a packet was sent again: the %s is read back)\r\n",
                 s.prof.memory_word);
    return sent;
}

// From the open port to the end of the verify; the caller closes the port.
ProgResult run(ProgSession& s)
{
    ProgResult r = open_port(s);
    if (!r.ok())
        return r;
    report_connecting(s);
    int rate_index = -1;
    if (!(r = identify_step(s, rate_index)).ok())
        return r;
    // A byte an earlier run's write-protect test left changed goes back first.
    prog_restore_noted_protect(s);
    if (!(r = check_before_sending(s)).ok() || !(r = rate_step(s, rate_index)).ok() ||
        !(r = protect_step(s)).ok())
        return r;
    Progress progress(s, progress_terminal(s.ctx.io));
    if (!(r = send_step(s, progress)).ok() || (s.close_kept && !(r = verify(s, progress)).ok()))
        return r;
    // The line has carried the upload's last byte (the run waited for it, and with a verify the
    // module answered after it): the line is free for the next program.
    module_link_line_free(s.ml);
    prog_say(s, REPORT_ALL, "Ready: %s is programed,  %ld bytes used, %ld bytes free\r\n",
             s.prof.product, long(s.facts.size_needed),
             long(int64_t(s.memory_size) + 1 - s.facts.size_needed));
    return {};
}

// The host's port record, or else own, made fresh from the compiler's build of the link.
PortConfig& link_of(CompileContext& ctx, const ProgrammerProfile& prof, PortConfig& own)
{
    if (ctx.io.prog_port)
        return *ctx.io.prog_port;
    own = port_config_make(prof.link);
    if (prof.reply_timeout > 0) {
        // Replies are waited for that long; a frame not acknowledged is sent again after as
        // many ms.
        own.timing.small_header = own.timing.small_data = prof.reply_timeout;
        own.timing.retry_pause_ms = prof.reply_timeout;
    }
    return own;
}

}  // namespace

std::vector<ProgSpan> prog_verify_spans(const ProgSession& s)
{
    if (s.prof.verify_spans)
        return s.prof.verify_spans(s.facts);
    const int64_t from = std::min<int64_t>(s.prof.verify_from, s.facts.size_needed);
    return {ProgSpan{.from = std::max<int64_t>(from, 0),
                     .length = std::max<int64_t>(s.facts.size_needed - from, 0),
                     .area = {.letter = s.prof.area, .address_bytes = s.prof.address_bytes}}};
}

int64_t prog_extent(const ProgSession& s)
{
    int64_t end = std::max<int64_t>(s.facts.size_needed, 0);
    for (const ProgSpan& span : prog_verify_spans(s))
        end = std::max(end, span.from + span.length);
    return end;
}

bool prog_interrupted()
{
    return signal_noted() != 0;
}

ProgResult prog_upload(CompileContext& ctx, const ProgrammerProfile& prof, const std::string& path)
{
    // Ctrl-C (or SIGTERM, SIGHUP) while programming: noted, so the run stops at once, drops
    // what the line has not carried and closes the port. A second Ctrl-C ends the program
    // the usual way; SIGTERM and SIGHUP end it after the port is closed.
    SignalWatch interrupt({SIGINT, SIGTERM, SIGHUP}, SignalOnce::YES);
    PortConfig own;
    PortConfig& pc = link_of(ctx, prof, own);
    // Every wait on the port (a write the line holds back, an answer) ends at the signal.
    pc.cancel = prog_interrupted;
    pc.cancel_fd = signal_fd();
    ProgSession s{.ctx = ctx,
                  .prof = prof,
                  .t = ctx.io.prog_timing ? *ctx.io.prog_timing : prof.timing,
                  .pc = pc,
                  .ml = {.pc = &pc, .read_attempts = 0, .stopped_by = prog_interrupted},
                  .path = path};
    // What the line's note could not do is said, and the programming goes on.
    s.ml.notice = [&ctx](const std::string& text) {
        report_output(ctx, text + "\r\n", REPORT_ALL);
    };

    auto fail_file = [&] {
        prog_say(s, REPORT_ALL, "%s is not a valid %s File for a %s !\r\n", path.c_str(),
                 prof.file_word ? prof.file_word : prof.memory_word,
                 prof.file_product ? prof.file_product : prof.product);
        return failed(ProgStatus::FILE_FAILED);
    };
    FILE* f = ctx.io.open_file ? ctx.io.open_file(context_host_path(ctx, path), "rb") : nullptr;
    const bool loaded = f && prog_load_file(f, s.file);
    if (f)
        std::fclose(f);
    if (!loaded) {
        prog_say(s, REPORT_ALL, "Cannot open file %s !\r\n", path.c_str());
        return failed(ProgStatus::FILE_FAILED);
    }
    if (!(prof.read_facts ? prof.read_facts(s.file, prof.close_command, s.facts)
                          : prog_read_facts(s.file, prof.close_command, s.facts, prof.head)))
        return fail_file();
    // A compile has chosen its row; a file programmed as it is names its own.
    s.row = ctx.module_row >= 0 ? ctx.module_row
            : prof.model_compare_len > 0
                ? module_find_by_name(ctx.modules, s.facts.model, prof.model_compare_len)
                : prog_model_row(ctx.modules, s.facts.model);
    if (s.row < 0 || size_t(s.row) >= ctx.modules.size())
        return fail_file();
    s.model = ctx.module_row >= 0 ? context_model_name(ctx)
                                  : std::string(module_name(ctx.modules[size_t(s.row)]));
    const ProgArea own_area{.letter = prof.area, .address_bytes = prof.address_bytes};
    s.image = prog_image_of(s.file,
                            prof.record_areas.empty() ? std::span(&own_area, 1) : prof.record_areas,
                            size_t(std::max<int64_t>(prog_extent(s), 0)));

    const ProgResult result = run(s);
    const int ended_by = signal_noted();
    // The stop has been acted on (a second Ctrl-C, or another signal, ends the program the
    // usual way).
    pc.cancel = {};
    pc.cancel_fd = -1;
    s.ml.stopped_by = {};
    // An upload whose send ended early, stopped or given up, drops what the line has not
    // carried and completes the record the module may be in, so that the module takes the
    // next programming as it comes; a byte the write-protect test changed is put back.
    const RecordEnd completed = module_link_complete_record(s.ml, s.file, s.sent, s.paced);
    const size_t taken = !s.sending_started ? 0
                         : s.sent.done()    ? s.sent.handed
                                            : std::max(s.sent.confirmed, completed.lo);
    restore_protect_byte(s, true, taken);
    com_close(pc);
    if (ended_by == SIGTERM || ended_by == SIGHUP)
        signal_end(ended_by);
    return result;
}

bool prog_after_compile(CompileContext& ctx, const ProgrammerProfile& prof)
{
    CompileOptions& o = ctx.options;
    if (!o.device_name.empty()) {
        PortConfig own;
        const PortSystem& sys = link_of(ctx, prof, own).ports;
        int port = 0;
        if (o.device_name.find(PROGRAMMER_MARK) != std::string::npos) {
            if (ftdi_find_device(sys, PROGRAMMER_SERIAL))
                port = PORT_PROGRAMMER;
        } else {
            std::string name = o.device_name;
            port = find_com_port_by_name(sys, name);
            for (size_t i = 0; port <= 0 && i < prof.fallback_names.size(); ++i) {
                name = prof.fallback_names[i];
                port = find_com_port_by_name(sys, name);
            }
            if (port > 0)
                o.device_name = name;
        }
        if (port > 0) {
            o.port = port;
        } else if (o.port > 0) {
            report_output(ctx, "\r\n\"" + o.device_name + "\" not found!\r\n", REPORT_ALL);
            o.device_name.clear();
        } else {
            report_output(ctx, "\r\nERROR: cannot open \"" + o.device_name + "\"\r\n", REPORT_ALL);
            return false;
        }
    }
    if (o.port <= 0)
        return true;
    if (o.editor_window != 0)
        clock_sleep_ms(uint32_t(prof.editor_wait_ms));  // a terminal may give the port up
    if (prog_upload(ctx, prof, ctx.upload_path).ok())
        return true;
    wait_for_return(ctx);
    return false;
}

bool prog_program_file(CompileContext& ctx, const ProgrammerProfile& prof)
{
    // Nothing was compiled: the file names its model (a build's default row is no choice).
    ctx.module_row = -1;
    return prog_upload(ctx, prof, ctx.options.source_path).ok();
}
