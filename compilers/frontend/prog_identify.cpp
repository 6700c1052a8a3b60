// Identifying the module, measuring its memory and testing the write protection.
#include <algorithm>
#include <cstdarg>

#include "platform/clock.h"
#include "platform/text_format.h"
#include "frontend/prog_steps.h"
#include "frontend/report.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/tick.h"

void prog_say(ProgSession& s, ReportMask mask, const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::string text = text_vformat(format, ap);
    va_end(ap);
    report_output(s.ctx, text, mask);
}

void prog_set_small(ProgSession& s, bool on)
{
    s.pc.protocol = on ? PROTOCOL_SMALL : PROTOCOL_RAW;
}

size_t prog_drop(ProgSession& s)
{
    return module_link_drain(s.ml, 256, 0);
}

bool prog_wait(ProgSession& s, int ticks)
{
    // To the start of the tick at which tick_wait(ticks) ends.
    const uint64_t until = (clock_now_ms() / TICK_MS + uint64_t(std::max(ticks, 0)) + 1) * TICK_MS;
    const uint64_t now = clock_now_ms();
    return !prog_interrupted() && (now >= until || module_link_wait(s.ml, int(until - now))) &&
           !prog_interrupted();
}

void prog_settle(ProgSession& s, int ticks)
{
    if (prog_wait(s, ticks))
        prog_drop(s);
}

bool prog_send(ProgSession& s, std::span<const uint8_t> bytes)
{
    return !prog_interrupted() && module_link_send(s.ml, bytes);
}

bool prog_write(ProgSession& s, std::span<const uint8_t> bytes)
{
    return !prog_interrupted() && module_link_write(s.ml, bytes);
}

int prog_answer(ProgSession& s, uint8_t* out, int n, int raw_ticks, int small_wait)
{
    const ModuleAnswerOptions wait = prog_small(s)
                                         ? ModuleAnswerOptions{.pause_ms = small_wait * TICK_MS,
                                                               .answer_ms = small_wait * TICK_MS}
                                         : ModuleAnswerOptions{.answer_ms = raw_ticks * TICK_MS};
    return std::max(module_link_answer(s.ml, out, n, wait), 0);
}

std::vector<uint8_t> prog_memory_command(const ProgArea& area, uint32_t address, uint32_t length,
                                         uint8_t command)
{
    std::vector<uint8_t> out = {PROG_ESC, '&', area.letter};
    for (int i = 0; i < area.address_bytes; ++i)
        out.push_back(uint8_t(address >> (8 * i)));
    for (int i = 0; i < area.address_bytes; ++i)
        out.push_back(uint8_t(length >> (8 * i)));
    out.push_back(command);
    return out;
}

ProgArea prog_memory_area(const ProgrammerProfile& prof)
{
    return {.letter = prof.area, .address_bytes = prof.address_bytes};
}

ProgArea prog_protect_area(const ProgrammerProfile& prof)
{
    return prof.protect_area ? *prof.protect_area : prog_memory_area(prof);
}

int prog_read_memory_byte(ProgSession& s, uint32_t address, int raw_ticks, int small_wait)
{
    return prog_read_area_byte(s, prog_memory_area(s.prof), address, raw_ticks, small_wait);
}

int prog_read_area_byte(ProgSession& s, const ProgArea& area, uint32_t address, int raw_ticks,
                        int small_wait)
{
    const std::vector<uint8_t> cmd = prog_memory_command(area, address, 1, 'R');
    uint8_t byte = 0;
    if (!prog_send(s, cmd) || prog_answer(s, &byte, 1, raw_ticks, small_wait) != 1)
        return -1;
    return byte;
}

int prog_write_memory_byte(ProgSession& s, uint32_t address, uint8_t value)
{
    return prog_write_area_byte(s, prog_memory_area(s.prof), address, value);
}

int prog_write_area_byte(ProgSession& s, const ProgArea& area, uint32_t address, uint8_t value)
{
    std::vector<uint8_t> cmd = prog_memory_command(area, address, 1, 'W');
    cmd.push_back(value);
    return prog_send(s, cmd) ? 1 : 0;
}

std::string prog_port_text(const ProgSession& s)
{
    return "COM" + std::to_string(s.ctx.options.port);
}

namespace {

// Writes bytes on the line as they are and waits until the port has sent them.
bool write_out(ProgSession& s, std::span<const uint8_t> bytes)
{
    if (!prog_write(s, bytes))
        return false;
    com_flush(s.pc, s.pc.com.write_timeout_ms + int(bytes.size()));
    return true;
}

// Sends the probe at the rate the port has now and waits for the first byte of an answer:
// the byte, -1 when none came, -2 when the probe could not be written.
int probe_once(ProgSession& s, std::span<const uint8_t> bytes)
{
    if (prog_interrupted())
        return -2;
    prog_set_small(s, false);
    prog_settle(s, s.t.switch_wait);
    if (!write_out(s, bytes))
        return -2;
    uint8_t first = 0;
    const int n = module_link_answer(
        s.ml, &first, 1,
        {.pause_ms = s.t.probe_flush * TICK_MS, .answer_ms = s.t.probe_read * TICK_MS});
    return n == 1 ? first : -1;
}

// The identification in the small protocol: 'C' 255, then, once what that made the module
// say is dropped, ESC 'M' 'S' 0 and ESC '?' in one data frame.
bool identify_small(ProgSession& s, ModuleIdent& id)
{
    prog_set_small(s, true);
    if (!prog_wait(s, s.t.small_wait))
        return false;
    const uint8_t hello[] = {'C', 255};
    module_link_command(s.ml, hello);
    if (!prog_wait(s, s.t.small_wait))
        return false;
    static constexpr uint8_t BEFORE[] = {PROG_ESC, 'M', 'S', 0};
    uint8_t reply[ID_LONG];
    const int n = module_link_ask_identity(
        s.ml, reply,
        {.before = BEFORE,
         .drain = true,
         .answer = {.pause_ms = s.t.small_wait * TICK_MS, .answer_ms = s.t.small_wait * TICK_MS}});
    return (n == ID_SHORT || n == ID_LONG) && identify_decode({reply, size_t(n)}, id);
}

// The probe: ESC '?' and the first frame, or the RS-485 select frame for an address.
std::vector<uint8_t> probe_bytes(const ProgSession& s)
{
    std::vector<uint8_t> bytes = {PROG_ESC, '?'};
    const int32_t address = s.ctx.options.rs485_address;
    const std::vector<uint8_t> frame =
        address >= 0 ? small_frame_bytes({SP_DC2, {SP_REQ_SELECT, 'S', uint8_t(address)}})
                     : std::vector<uint8_t>(s.prof.first_frame.begin(), s.prof.first_frame.end());
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

// Drops what the module sends until nothing has come for the given ticks (at most a few
// rounds: a module that keeps talking is not waited for without end). False on a stop.
bool wait_quiet(ProgSession& s, int ticks)
{
    for (int round = 0; round < 1 + PROG_REPROBES; ++round) {
        if (!prog_wait(s, ticks))
            return false;
        if (prog_drop(s) == 0)
            break;
    }
    return !prog_interrupted();
}

}  // namespace

void prog_complete_noted(ProgSession& s)
{
    if (prog_interrupted())
        return;
    // In data frames as the upload sends them, when the note says the module took it so.
    PacedSendOptions o;
    o.chunk = std::clamp(s.prof.small_chunk, 1, 255);
    o.room = s.prof.room_asks ? PacedRoom::ASK : PacedRoom::NONE;
    o.room_asks = std::max(s.t.room_asks, 1);
    o.room_pause_ms = s.t.room_sleep_ms;
    o.fill_limit = size_t(std::max(s.prof.longest_record, 0));
    // A note is taken only within what this family's modules do.
    const LineNoteBounds bounds{.rates = s.prof.rates,
                                .small = true,
                                .short_frames = false,
                                .chunk_max = SP_SMALL_MAX,
                                .fill_max =
                                    o.fill_limit > 0 ? o.fill_limit : MODULE_LONGEST_RECORD};
    const NotedLine noted = module_link_complete_noted(s.ml, o, bounds);
    s.line_busy = noted.busy;
    if (noted.filled)
        prog_settle(s, s.t.switch_wait);
}

ProgProbe prog_probe(ProgSession& s)
{
    PortConfig& pc = s.pc;
    const CompileOptions& o = s.ctx.options;
    const auto& rates = s.prof.rates;
    const int last = int(rates.size()) - 1;
    const int top = s.prof.scan_top >= 0 ? std::min(s.prof.scan_top, last) : last;
    prog_set_small(s, false);

    // A module that takes frames acknowledges the first one, maybe late; one that does not,
    // or is at another rate, says nothing. Either way its answer must not be left for the
    // probe to find.
    write_out(s, s.prof.first_frame);
    prog_settle(s, s.t.first_frame_wait);

    const std::vector<uint8_t> bytes = probe_bytes(s);
    ProgProbe p;
    if (!o.autoscan && !s.prof.always_scan) {
        const int rate = o.baud_rate > 0 ? o.baud_rate : 9600;
        // Asked at a rate the port does not run at, whatever answered would be misread.
        p.first = com_set_baud(pc, rate) ? probe_once(s, bytes) : -1;
        if (p.first == -1)
            ++p.unanswered;
        const int fixed_top = s.prof.fixed_top >= 0 ? std::min(s.prof.fixed_top, last) : last;
        for (int i = fixed_top; i >= 0 && p.first >= 0; --i)
            if (rates[size_t(i)] == rate) {
                p.rate_index = i;
                break;
            }
        // A rate the search does not reach counts as no module, whatever answered.
        if (p.first >= 0 && p.rate_index < 0)
            p.first = -1;
    } else {
        // From the fastest rate down, until something answers.
        for (int i = top; i >= 0 && !prog_interrupted(); --i) {
            report_output(s.ctx, ".", REPORT_CONSOLE | REPORT_EDITOR);
            if (!com_set_baud(pc, rates[size_t(i)]))
                continue;
            p.first = probe_once(s, bytes);
            if (p.first >= 0)
                p.rate_index = i;
            if (p.first != -1)
                break;
            ++p.unanswered;
        }
        if (s.prof.scan_ends_line && !prog_interrupted()) {
            report_output(s.ctx, "\r\n", REPORT_CONSOLE | REPORT_EDITOR);
            p.line_ended = true;
        }
    }
    p.write_failed = p.first == -2;
    if (p.first < 0)
        p.first = -1;
    prog_set_small(s, p.first == SP_ACK);
    return p;
}

bool prog_read_identity(ProgSession& s, int first, ModuleIdent& id)
{
    if (first == SP_ACK)
        return identify_small(s, id);
    return identify_read_raw(s.pc, first, s.t.answer_rest, s.prof.letter_test, id);
}

namespace {

// What an answer to the probe says: the identification read and matched with the rows.
ProgIdentity identity_of(ProgSession& s, int first, bool& read)
{
    ProgIdentity who;
    ModuleIdent id;
    read = first >= 0 && prog_read_identity(s, first, id);
    if (!read)
        return who;
    who.shown = id.display;
    const ModuleInfo& mine = s.ctx.modules[size_t(s.row)];
    if (module_row_matches(mine, who.shown, ModuleMatch::TURNED)) {
        who.status = IdentStatus::FOUND;
        return who;
    }
    const size_t searched = std::min(s.ctx.modules.size(), size_t(s.prof.last_named_row + 1));
    who.other_row = module_find_display(std::span(s.ctx.modules).first(searched), who.shown,
                                        ModuleMatch::EXACT);
    if (who.other_row >= 0)
        who.status = IdentStatus::WRONG_MODULE;
    else if (identify_letter_ok(who.shown.orientation))
        who.status = IdentStatus::UNKNOWN_MODULE;
    return who;
}

}  // namespace

ProgIdentity prog_identify(ProgSession& s)
{
    ProgProbe p = prog_probe(s);
    bool read = false;
    ProgIdentity who = identity_of(s, p.first, read);
    // On a line that may still carry what an earlier program left on it (its note says so),
    // an answer after probes that none came to in time may be a late one to any of them, and
    // the answers to the others may follow: taken for this rate's, or for the size query's,
    // they would misread the module. Once the line has stayed quiet for an answer's time, the
    // probe is asked again at this rate; a module that does not answer it is searched for
    // once more, from the first rate.
    if (p.first >= 0 && p.unanswered > 0 && s.line_busy && !prog_interrupted()) {
        prog_set_small(s, false);
        if (!wait_quiet(s, s.t.probe_read))
            return {};
        const int first = probe_once(s, probe_bytes(s));
        if (first >= 0)
            p.first = first;
        else if (prog_interrupted() || (p = prog_probe(s)).first < 0)
            return {};
        prog_set_small(s, p.first == SP_ACK);
        who = identity_of(s, p.first, read);
    }
    // Something answered at this rate, but not this module's identification: a module also
    // speaks of its own accord (an input report after each power-on, say), and such bytes
    // may have come just before the answer. Once the line is quiet, ask again: up to three
    // times while what came is no identification at all, once when it named another module.
    const int again = who.status == IdentStatus::NO_ANSWER ? PROG_REPROBES : 1;
    for (int i = 0;
         i < again && p.first >= 0 && who.status != IdentStatus::FOUND && !prog_interrupted();
         ++i) {
        prog_set_small(s, false);
        prog_settle(s, s.t.first_frame_wait);
        const int first = probe_once(s, probe_bytes(s));
        if (first < 0)
            break;
        prog_set_small(s, first == SP_ACK);
        who = identity_of(s, first, read);
    }
    if (!read)
        return {};
    report_output(s.ctx, "\r\n", p.line_ended ? REPORT_LOG : REPORT_ALL);
    who.rate_index = p.rate_index;
    return who;
}

void query_eeprom_size(ProgSession& s)
{
    const ProgTiming& t = s.t;
    prog_drop(s);
    const int i2c = s.facts.i2c_address;
    auto select = [&](int address) {
        const uint8_t cmd[] = {PROG_ESC, '&', s.prof.area, 'I', '2', 'C', uint8_t(address), 'A'};
        prog_send(s, cmd);
    };
    if (i2c > 0) {
        select(i2c);
        prog_wait(s, t.i2c_wait);
    }
    int answered = 0;
    for (uint32_t address : {0u, 0x8000u}) {
        if (prog_read_memory_byte(s, address, t.size_read, t.size_small_wait) < 0)
            break;
        ++answered;
    }
    int pages = answered == 2 ? 256 : answered == 1 ? 128 : 0;
    // Address 0 of the module's own EEPROM is always there (an I2C EEPROM may be missing).
    s.memory_silent = answered == 0 && i2c <= 0;
    if (i2c > 0) {
        if (answered == 0) {
            select(0);
            prog_wait(s, t.i2c_off_wait);
        } else {
            pages = (s.facts.i2c_size_kb == 64 ? 64 : 32) * 4;
        }
    }
    s.memory_size = pages * 256 - 1;
}

namespace {

// One write-protect test at address with the given waits. unanswered: a read of it got no
// answer in its time, which a slow module may still send.
ProgProtect protect_once(ProgSession& s, uint32_t address, int read_ticks, int small_wait,
                         int write_wait, bool& unanswered)
{
    unanswered = false;
    const ProgArea area = prog_protect_area(s.prof);
    prog_drop(s);
    int before = prog_read_area_byte(s, area, address, read_ticks, small_wait);
    if (before < 0) {
        unanswered = true;
        return ProgProtect::SILENT;
    }
    // An earlier test of this run whose read-back did not come may have changed the byte: what
    // it held before that test is what goes back.
    const uint8_t original = s.protect_changed ? s.protect_saved : uint8_t(before);
    const uint8_t flipped = uint8_t(~before);
    // Noted before it changes: a run killed from here on leaves it to the next one to put back.
    prog_note_protect(s, address, original);
    // From the write on the byte may have changed (a write not acknowledged may have been
    // taken, a read-back may come late): it is put back at the end unless it reads back as it
    // was.
    s.protect_changed = true;
    s.protect_at = address;
    s.protect_saved = original;
    s.protect_unconfirmed = true;
    if (!prog_write_area_byte(s, area, address, flipped))
        return ProgProtect::SILENT;
    // The module writes its memory meanwhile and may take no command before it is done. A
    // stop meanwhile asks nothing more.
    prog_wait(s, write_wait);
    const int after = prog_read_area_byte(s, area, address, read_ticks, small_wait);
    if (after < 0) {
        unanswered = true;
        return ProgProtect::SILENT;  // the note keeps the byte: it may have changed
    }
    s.protect_unconfirmed = false;
    if (after == original) {
        s.protect_changed = false;
        prog_protect_settled(s);  // the byte is as it was
    }
    return after == flipped ? ProgProtect::FREE : ProgProtect::PROTECTED;
}

}  // namespace

ProgProtect test_write_protect(ProgSession& s)
{
    const ProgTiming& t = s.t;
    const int64_t at = prog_protect_address(s);
    if (at < 0)
        return ProgProtect::SILENT;
    const uint32_t address = uint32_t(at);
    bool unanswered = false;
    const ProgProtect first = protect_once(s, address, t.protect_read, t.protect_small_wait,
                                           t.protect_write_wait, unanswered);
    // A slow module gets a second chance with longer waits.
    const int w = t.protect_second_wait;
    if (first == ProgProtect::FREE || w <= 0)
        return first;
    // The answer of the first test's read that did not come in its time may still come: taken
    // for the answer of the second test's read, it would pair each read with the answer of the
    // one before, and a module that is merely slow would count as write-protected. It is
    // awaited as long as the second test waits for an answer, and dropped.
    if (unanswered) {
        if (prog_small(s)) {
            prog_settle(s, w);
        } else {
            uint8_t late = 0;
            prog_answer(s, &late, 1, w, w);
        }
    }
    return protect_once(s, address, w, w, w, unanswered);
}

void prog_measure_kb_answer(ProgSession& s)
{
    prog_drop(s);
    s.memory_size = -1;
    s.memory_silent = true;  // until the size comes
    const std::vector<uint8_t> cmd = prog_memory_command(prog_memory_area(s.prof), 0, 0, 'R');
    if (!prog_send(s, cmd))
        return;
    // Low, then high: raw each within its own time-out.
    uint8_t kb[2];
    const int got = prog_small(s) ? prog_answer(s, kb, 2, 0, s.t.size_small_wait)
                    : prog_answer(s, kb, 1, s.t.size_read, 0) == 1
                        ? 1 + prog_answer(s, kb + 1, 1, s.t.size_read, 0)
                        : 0;
    if (got != 2)
        return;
    s.memory_size = int32_t(kb[0] | kb[1] << 8) * 1024 - 1;
    s.memory_silent = false;
}

void prog_measure_probes(ProgSession& s)
{
    prog_drop(s);
    int kb = 0;
    for (; kb < 256; kb += 32)
        if (prog_read_memory_byte(s, uint32_t(kb) << 8, s.t.size_read, s.t.size_small_wait) < 0)
            break;
    s.memory_size = kb * 1024 - 1;
}
