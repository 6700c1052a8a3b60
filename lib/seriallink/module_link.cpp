#include "seriallink/module_link.h"

#include "module_link_internal.h"
#include "com_internal.h"

#include <poll.h>

#include <algorithm>
#include <utility>

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"

namespace {

// The raw small-protocol probe: its acknowledge within the viewer's acknowledge wait, then
// the newest series' one-byte answer frame within 50 ms.
constexpr int PROBE_ACK_TICKS = 50;
constexpr int PROBE_REPLY_TICKS = 5;

// Records a failure; the result of a call that says whether it succeeded.
bool failed(ModuleLink& ml, LinkError e)
{
    ml.last = e;
    return false;
}

// Why the simulator did not take or answer a message: its window has gone, or it is busy.
LinkError sim_error(ModuleLink& ml)
{
    return link_alive(*ml.link, ml.sim) ? LinkError::TIMEOUT : LinkError::REMOVED;
}

}  // namespace

int module_link_fail(ModuleLink& ml, LinkError e)
{
    ml.last = e;
    return link_error_result(e);
}

LinkError module_link_port_error(const PortConfig& pc)
{
    return pc.last == LinkError::NONE ? LinkError::HELD : pc.last;
}

const char* module_link_error_message(const ModuleLink& ml)
{
    if (ml.link && ml.last == LinkError::REMOVED)
        return "the simulator has gone";
    if (ml.link && ml.last == LinkError::NOT_OPEN)
        return "the simulator is not running";
    if (ml.link && ml.last == LinkError::TIMEOUT)
        return "the simulator did not answer in time";
    return link_error_message(ml.last);
}

bool module_link_is_port(const ModuleLink& ml)
{
    return ml.pc != nullptr;
}

int module_link_sim_com_port(const ModuleLink& ml)
{
    return ml.link && ml.sim ? app_sim_com_port(*ml.link, ml.sim) : 0;
}

bool module_link_stopped(const ModuleLink& ml)
{
    return (ml.stop && ml.stop->load()) || (ml.stopped_by && ml.stopped_by()) ||
           (ml.pc && com_cancelled(*ml.pc));
}

namespace {

// The step in which a wait that the program's own pause serves looks at the port.
constexpr int WAIT_STEP_MS = 100;
// The step in which a wait asks the stop when nothing wakes it for one.
constexpr int WAIT_ASK_MS = 10;

// Something may stop the link's waits that they ask about (module_link_stopped).
bool stoppable(const ModuleLink& ml)
{
    return ml.stop || ml.stopped_by || (ml.pc && ml.pc->cancel);
}

// The open port of a link, or null (a simulator's window, nothing open).
PortConfig* open_port_of(const ModuleLink& ml)
{
    return !ml.link && ml.pc && com_is_open(*ml.pc) ? ml.pc : nullptr;
}

// Sleeps until one of fds wakes or ms have passed. False, having waited nothing worth saying,
// when the clock is a fake one (a first look of 1 ms does not move it) and nothing woke: the
// caller then waits a step of its own.
bool sleep_on(pollfd* fds, nfds_t n, uint64_t ms)
{
    const uint64_t before = clock_now_ms();
    if (poll(fds, n, 1) != 0 || ms <= 1)
        return true;
    if (clock_now_ms() == before)
        return false;
    poll(fds, n, int(std::min<uint64_t>(ms - 1, 60000)));
    return true;
}

}  // namespace

bool module_link_wait(const ModuleLink& ml, int ms)
{
    ms = std::max(ms, 0);
    if (ml.pause) {
        // The program serves what it has to meanwhile (once at least), in steps: between them
        // the port is looked at, and one that has ended ends the wait.
        int given = 0;
        do {
            const int step = std::min(ms - given, WAIT_STEP_MS);
            ml.pause(step);
            given += step;
            if (module_link_stopped(ml))
                return false;
            PortConfig* pc = open_port_of(ml);
            if (pc && serial_hung_up(pc->dev))
                return true;
            if (pc && pc->on_wait)
                pc->on_wait();
        } while (given < ms);
        return true;
    }
    // The wait sleeps until its time is up on the port itself, which reports its end (a hang-up,
    // an error) whatever is asked of it, and on the port's cancel descriptor where something may
    // stop it: each wake asks the stop. Only a stop that no descriptor wakes the wait for (there
    // is none, or it stays readable for a reason that stops nothing) is asked every 10 ms.
    const bool asked = stoppable(ml);
    const int cancel = asked && ml.pc && !ml.link ? ml.pc->cancel_fd : -1;
    const uint64_t end = clock_now_ms() + uint64_t(ms);
    bool cancel_woke = false;
    while (!module_link_stopped(ml)) {
        const uint64_t now = clock_now_ms();
        if (now >= end)
            return true;
        pollfd fds[2];
        nfds_t n = 0;
        const PortConfig* pc = open_port_of(ml);
        if (pc && pc->dev.fd >= 0)
            fds[n++] = {pc->dev.fd, 0, 0};
        const bool ticks = asked && (cancel < 0 || cancel_woke);
        const bool on_cancel = cancel >= 0 && !ticks;
        if (on_cancel)
            fds[n++] = {cancel, POLLIN, 0};
        // What the port has to call as it waits is called, in steps of COM_WAIT_LOOK_MS at most.
        uint64_t left = end - now;
        if (pc && pc->on_wait) {
            pc->on_wait();
            left = std::min<uint64_t>(left, COM_WAIT_LOOK_MS);
        }
        if (!sleep_on(fds, n, ticks ? std::min<uint64_t>(left, WAIT_ASK_MS) : left)) {
            clock_sleep_ms(uint32_t(std::min<uint64_t>(left, WAIT_ASK_MS)));
            continue;
        }
        // A port that has ended ends the wait: the caller's next call on it finds it gone.
        if (pc && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
            return true;
        cancel_woke = on_cancel && (fds[n - 1].revents & POLLIN);
    }
    return false;
}

bool module_link_send(ModuleLink& ml, std::span<const uint8_t> data)
{
    ml.last = LinkError::NONE;
    if (data.empty())
        return true;
    if (ml.link) {
        if (!ml.sim)
            return failed(ml, LinkError::NOT_OPEN);
        if (!pipe_post_bytes(*ml.link, ml.sim, data))
            return failed(ml, sim_error(ml));
        ml.input_sent += data.size();
        return true;
    }
    if (!ml.pc || !com_is_open(*ml.pc))
        return failed(ml, LinkError::NOT_OPEN);
    PortConfig& pc = *ml.pc;
    if (pc.protocol == PROTOCOL_RAW) {
        const long went = com_send(pc, data.data(), data.size());
        ml.input_sent += uint64_t(std::max(went, 0L));
        return went == long(data.size()) || failed(ml, module_link_port_error(pc));
    }
    // A stop during the acknowledge wait of a packet that went whole: the module may take it
    // yet, and then it counts.
    const bool sent = proto_send_data(pc, data) || (ml.settle_stopped && pc.in_flight.waiting &&
                                                    proto_settle(pc, ml.settle_abort));
    if (!sent)
        return failed(ml, module_link_port_error(pc));
    ml.input_sent += data.size();
    return true;
}

bool module_link_send_text(ModuleLink& ml, std::string_view text)
{
    return module_link_send(ml, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

int module_link_read(ModuleLink& ml, uint8_t* buf, int max)
{
    ml.last = LinkError::NONE;
    if (max <= 0)
        return 0;
    if (ml.link) {
        if (!ml.sim)
            return module_link_fail(ml, LinkError::NOT_OPEN);
        PipePoll poll;
        std::vector<uint8_t> got =
            pipe_read_output(*ml.link, ml.sim, ml.asking, size_t(max), ml.read_timeout_ms, &poll);
        ml.sim_keys = poll.keys;
        if (!poll.answered)
            return module_link_fail(ml, sim_error(ml));
        std::copy(got.begin(), got.end(), buf);
        return int(got.size());
    }
    if (!ml.pc || !com_is_open(*ml.pc))
        return module_link_fail(ml, LinkError::NOT_OPEN);
    PortConfig& pc = *ml.pc;
    if (pc.protocol == PROTOCOL_RAW) {
        const long waiting = com_waiting(pc);
        if (waiting <= 0 && com_removed(pc))  // closed then
            return module_link_fail(ml, LinkError::REMOVED);
        if (waiting <= 0)
            return waiting < 0 ? module_link_fail(ml, module_link_port_error(pc)) : 0;
        const long got = com_read(pc, buf, size_t(std::min<long>(waiting, max)), 0);
        return got < 0 ? module_link_fail(ml, module_link_port_error(pc)) : int(got);
    }
    if (ml.one_exchange) {
        const long r = proto_fetch_output(pc, std::span<uint8_t>(buf, size_t(max)));
        if (ml.retries_after_read > 0)
            pc.retries = ml.retries_after_read;
        if (r >= 0)
            return int(r);
        const LinkError why = module_link_port_error(pc);
        return module_link_fail(ml,
                                link_error_lost(why) && com_removed(pc) ? LinkError::REMOVED : why);
    }
    // One attempt per exchange; a full frame (64 bytes or more) means more may wait. Each
    // fetch fills only the room left, the rest of a frame waits for the next call. A failure
    // after bytes came is left for the next call to find.
    const int retries = pc.retries;
    if (ml.read_attempts > 0)
        pc.retries = ml.read_attempts;
    int got = 0;
    LinkError why = LinkError::NONE;
    while (got < max) {
        long r = proto_fetch_output(pc, std::span<uint8_t>(buf + got, size_t(max - got)));
        if (r < 0)
            why = module_link_port_error(pc);
        if (r <= 0)
            break;
        got += int(r);
        if (r < 64)
            break;
    }
    pc.retries = ml.retries_after_read > 0 ? ml.retries_after_read : retries;
    if (got > 0 || why == LinkError::NONE)
        return got;
    return module_link_fail(ml, link_error_lost(why) && com_removed(pc) ? LinkError::REMOVED : why);
}

int module_link_largest_packet(ModuleLink& ml)
{
    ml.last = LinkError::NONE;
    if (ml.link)
        return ml.sim ? 0 : module_link_fail(ml, LinkError::NOT_OPEN);
    if (!ml.pc || !com_is_open(*ml.pc))
        return module_link_fail(ml, LinkError::NOT_OPEN);
    if (ml.pc->protocol == PROTOCOL_RAW)
        return 0;
    const int largest = proto_protocol_info(*ml.pc);
    return largest >= 0 ? largest : module_link_fail(ml, module_link_port_error(*ml.pc));
}

namespace {

// Reads and drops until nothing has come for quiet_ms, limit_ms have passed since start, or
// the link is lost.
size_t drop_until_quiet(ModuleLink& ml, std::vector<uint8_t>& junk, int quiet_ms, uint64_t start,
                        int limit_ms)
{
    size_t dropped = 0;
    uint64_t last = start;
    while (!module_link_stopped(ml)) {
        const int n = module_link_read(ml, junk.data(), int(junk.size()));
        if (n < 0 && link_error_lost(ml.last))
            break;
        const uint64_t now = clock_now_ms();
        if (n > 0) {
            dropped += size_t(n);
            last = now;
        } else if (now - last >= uint64_t(std::max(quiet_ms, 0))) {
            break;
        }
        if (now - start >= uint64_t(std::max(limit_ms, 0)))
            break;
        if (n <= 0)
            module_link_wait(ml, 10);
    }
    return dropped;
}

}  // namespace

size_t module_link_drain(ModuleLink& ml, size_t chunk, int quiet_ms, int limit_ms)
{
    // Until nothing has come for quiet_ms: what was sent before may still be on its way. A
    // module that never stops sending is not waited out beyond limit_ms. In a packet protocol
    // the module keeps its output until asked: an empty answer means there is no more.
    const bool packets = !ml.link && ml.pc && ml.pc->protocol != PROTOCOL_RAW;
    if (quiet_ms < 0)
        quiet_ms = ml.link ? MODULE_QUIET_LINK_MS : packets ? 0 : MODULE_QUIET_MS;
    std::vector<uint8_t> junk(std::clamp<size_t>(chunk, 1, 1024));
    const uint64_t start = clock_now_ms();
    size_t dropped = 0;
    if (packets && com_waiting(*ml.pc) > 0) {
        // Nothing comes unasked in a packet protocol: these bytes are stray (late
        // acknowledges, noise, output of another mode). They go first, until the line is
        // quiet, so that none is taken for the acknowledge of the next frame.
        const int protocol = std::exchange(ml.pc->protocol, PROTOCOL_RAW);
        dropped = drop_until_quiet(ml, junk, MODULE_QUIET_MS, start, limit_ms);
        ml.pc->protocol = protocol;
    }
    return dropped + drop_until_quiet(ml, junk, quiet_ms, start, limit_ms);
}

// ---- protocol (the rate: module_link_rate.cpp)

bool module_row_leaves_protocol(int row)
{
    return (row >= MODULE_ZOLTTFT61_R && row <= MODULE_ZOLTTFT72_R) || row == MODULE_GRYFON34_R;
}

bool module_link_switch_protocol(ModuleLink& ml, int on, int row)
{
    if (row == MODULE_ZOLTTFT66_R && on == 0) {
        const uint8_t ask[] = {0x1B, 'S', 'V'};
        module_link_send(ml, ask);
        module_link_wait(ml, 100);
        uint8_t v[40];
        int n = module_link_read(ml, v, int(sizeof v));
        if (proto_version_blocks_switch({v, size_t(std::max(n, 0))}))
            return false;
    }
    if (!module_link_send(ml, proto_switch_command(on)))
        return false;
    module_link_wait(ml, 100);
    if (ml.pc) {
        ml.pc->protocol = on ? PROTOCOL_SMALL : PROTOCOL_RAW;
        if (on)
            ml.pc->packet_size = std::min(ml.pc->packet_size, SP_SMALL_MAX);
    }
    return true;
}

// ---- identification

int module_link_ask_identity(ModuleLink& ml, uint8_t* reply, int answer_ms)
{
    return module_link_ask_identity(ml, reply,
                                    IdentityAskOptions{.answer = {.answer_ms = answer_ms}});
}

namespace {

// The newest-series test on a port that acknowledged the raw probe: its interface value
// (the probe reply's fourth byte, else a further 'G' 1) must be 4 on a USB CDC port and 1
// on others.
bool newest_series(ModuleLink& ml, const uint8_t probe_reply[5])
{
    PortConfig& pc = *ml.pc;
    pc.protocol = PROTOCOL_SMALL;
    const std::string_view version = ID_VERSION_NEWEST;
    if (!proto_send_data(pc, {reinterpret_cast<const uint8_t*>(version.data()), version.size()}))
        return false;
    module_link_wait(ml, 50);
    uint8_t out[64];
    if (proto_fetch_output(pc, out) <= 0)
        return false;
    const int wanted = ml.cdc ? 4 : 1;
    int value = probe_reply[3];
    for (int i = 0; i < 5 && value != wanted && value != -1; ++i)
        value = proto_get_byte(pc, 1);
    return value == wanted;
}

// The raw small-protocol probe: a module in the small protocol acknowledges it (the newest
// series also answers it with one byte, and is then tested for); the answer to the
// identification request asked again in the small protocol. n: its length, 0 when the probe
// was not acknowledged.
int probe_small(ModuleLink& ml, uint8_t* reply, int answer_ms, bool& newest)
{
    PortConfig& pc = *ml.pc;
    uint8_t probe[5];
    com_send(pc, ID_SMALL_PROBE, sizeof ID_SMALL_PROBE);
    if (com_read(pc, probe, 1, PROBE_ACK_TICKS) != 1 || probe[0] != SP_ACK)
        return 0;
    const long rest = com_read(pc, probe + 1, 4, PROBE_REPLY_TICKS);
    newest = rest == 4 && newest_series(ml, probe);
    pc.protocol = PROTOCOL_SMALL;
    if (newest) {
        const std::string_view ask = ID_REQUEST_NEWEST;
        module_link_drain(ml, 512);
        if (!module_link_send(ml, {reinterpret_cast<const uint8_t*>(ask.data()), ask.size()}))
            return 0;
        return module_link_answer(ml, reply, ID_NEWEST, {.answer_ms = answer_ms});
    }
    return module_link_ask_identity(ml, reply, answer_ms);
}

}  // namespace

int module_link_identify(ModuleLink& ml, std::vector<ModuleInfo>& table,
                         const ModuleIdentifyOptions& opt)
{
    if (module_link_sim_com_port(ml) > 0)
        return -1;  // its answer would go out on its COM line
    if (ml.pc)
        ml.pc->protocol = PROTOCOL_RAW;
    uint8_t reply[16];
    int n = module_link_ask_identity(ml, reply, opt.answer_ms);
    ModuleIdent id;
    if (n > 0 && !module_link_stopped(ml) &&
        (!identify_decode({reply, size_t(n)}, id) ||
         (id.form != ID_NEWEST && identify_row(table, id) < 0)))
        // No answer of a module of the table: output of earlier commands that was still
        // arriving, most likely. Once the line is quiet again, ask once more.
        n = module_link_ask_identity(ml, reply, opt.answer_ms);
    bool newest = false;
    if (n <= 0 && ml.pc && !module_link_stopped(ml)) {
        n = probe_small(ml, reply, opt.answer_ms, newest);
    }
    if (n <= 0 || !identify_decode({reply, size_t(n)}, id))
        return -1;
    if (id.form == ID_NEWEST) {
        if (!newest || size_t(MODULE_MARVEX) >= table.size())
            return -1;
        ModuleInfo& m = table[MODULE_MARVEX];
        m.width = opt.video ? id.video_width : id.display.width;
        m.height = opt.video ? id.video_height : id.display.height;
        m.colours = opt.video ? 65536 : id.display.colours;
        ml.pc->protocol = PROTOCOL_SHORT;
        return MODULE_MARVEX;
    }
    const int row = identify_row(table, id);
    if (row >= 0) {
        table[size_t(row)].width = id.display.width;
        table[size_t(row)].height = id.display.height;
    }
    return row;
}

int module_link_name(ModuleLink& ml, std::string& name)
{
    if (ml.link || !ml.pc || ml.pc->protocol == PROTOCOL_RAW || !com_is_open(*ml.pc)) {
        name = "unknown Module";
        return SERIES_UNKNOWN;
    }
    return proto_module_name(*ml.pc, name);
}

// ---- RS-485

namespace {

// The version request ESC 'S' 'V'; the answer is ESC, a letter, a length, then the version
// text (up to a zero byte).
constexpr uint8_t VERSION_REQUEST[] = {0x1B, 'S', 'V'};

}  // namespace

std::vector<ModuleScanHit> module_link_scan(ModuleLink& ml, const ModuleScanOptions& opt)
{
    std::vector<ModuleScanHit> hits;
    if (!ml.pc || ml.pc->protocol == PROTOCOL_RAW)
        return hits;
    PortConfig& pc = *ml.pc;
    com_drain(pc);
    if (opt.settle_ms > 0 && !module_link_wait(ml, opt.settle_ms))
        return hits;
    // One attempt per address: an address without a module stays silent.
    const ProtoTiming timing = pc.timing;
    const int retries = pc.retries;
    auto probing = [&] {
        pc.timing.attempts = 1;
        if (opt.ack_wait > 0)
            pc.timing.ack_wait = opt.ack_wait;
        if (opt.retries > 0)
            pc.retries = opt.retries;
    };
    auto asking = [&] {
        if (opt.retries <= 0)
            pc.timing = timing;
    };
    probing();
    for (int a = std::max(opt.first, 0); a <= std::min(opt.last, 255); ++a) {
        if ((opt.cancel && opt.cancel()) || module_link_stopped(ml))
            break;
        if (opt.probing)
            opt.probing(a);
        if (!proto_select_address(pc, a))
            continue;
        std::string text;
        if (opt.answer == ScanAnswer::NAME) {
            asking();
            module_link_name(ml, text);
            probing();
        } else {
            if (!proto_send_data(pc, VERSION_REQUEST))
                continue;
            if (!module_link_wait(ml, opt.answer_wait_ms))
                break;
            // The answer is fetched into a buffer of its own.
            asking();
            uint8_t answer[SP_SMALL_MAX];
            long n = proto_fetch_output(pc, answer);
            probing();
            if (n < 1)
                continue;
            for (long i = 3; i < n && answer[i] != 0; ++i)
                text.push_back(char(answer[i]));
        }
        if (opt.found)
            opt.found(a, text);
        hits.push_back({a, std::move(text)});
    }
    pc.timing = timing;
    pc.retries = retries;
    return hits;
}

bool module_link_select(ModuleLink& ml, int address, std::string* name)
{
    if (!ml.pc || !proto_select_address(*ml.pc, address))
        return false;
    if (name)
        module_link_name(ml, *name);
    return true;
}

// ---- read-out

ReadoutEnd module_link_readout(ModuleLink& ml, const ReadoutOptions& opt, const ReadoutSink& sink)
{
    std::vector<uint8_t> buf(size_t(std::max(opt.chunk, 1)));
    uint64_t last_data = clock_now_ms();
    int empty = 0;
    for (;;) {
        if (sink.done && sink.done())
            return ReadoutEnd::DONE;
        if (module_link_stopped(ml))
            return ReadoutEnd::STOPPED;
        size_t room = buf.size();
        if (sink.room)
            room = std::min(room, std::max<size_t>(sink.room(), 1));
        const int n = module_link_read(ml, buf.data(), int(room));
        if (n < 0 && link_error_lost(ml.last))
            return ReadoutEnd::GONE;
        if (n > 0) {
            empty = 0;
            last_data = clock_now_ms();
            if (sink.feed && !sink.feed({buf.data(), size_t(n)}))
                return ReadoutEnd::REFUSED;
        }
        if (sink.tick)
            sink.tick(n > 0);
        if (n > 0)
            continue;
        if (opt.silent_ticks > 0 && ++empty >= opt.silent_ticks)
            return ReadoutEnd::SILENT;
        if (opt.silent_ms > 0 && clock_now_ms() - last_data > uint64_t(opt.silent_ms))
            return ReadoutEnd::SILENT;
        module_link_wait(ml, opt.tick_ms);
    }
}
