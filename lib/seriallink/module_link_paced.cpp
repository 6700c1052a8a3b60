// Sending paced by the module's room.
#include "seriallink/module_link.h"

#include "module_link_internal.h"

#include <algorithm>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"

namespace {

// The port's frame settings for the time of a paced send.
class PacedPort {
public:
    PacedPort(PortConfig* pc, const PacedSendOptions& opt)
        : pc_(pc), retries_(pc ? pc->retries : 0), ack_wait_(pc ? pc->timing.ack_wait : 0),
          read_acks_(pc && pc->read_acks)
    {
        if (!pc_)
            return;
        if (opt.retries > 0)
            pc_->retries = opt.retries;
        if (opt.ack_wait == 0)
            pc_->read_acks = false;
        else if (opt.ack_wait > 0)
            pc_->timing.ack_wait = opt.ack_wait;
    }
    ~PacedPort()
    {
        if (!pc_)
            return;
        pc_->retries = retries_;
        pc_->timing.ack_wait = ack_wait_;
        pc_->read_acks = read_acks_;
    }
    PacedPort(const PacedPort&) = delete;
    PacedPort& operator=(const PacedPort&) = delete;

private:
    PortConfig* pc_;
    int retries_, ack_wait_;
    bool read_acks_;
};

// Bytes a chunk: as asked, within what a frame of the protocol holds.
size_t chunk_size(ModuleLink& ml, const PacedSendOptions& opt, bool framed)
{
    // A simulator takes its input in messages of up to six bytes: a chunk is only a step of
    // the progress there.
    constexpr int SIM_CHUNK = 60;
    int chunk = opt.chunk;
    if (chunk <= 0 && framed && opt.ask_packet) {
        const int largest = module_link_largest_packet(ml);
        ml.last = LinkError::NONE;  // a module that names none takes the port's packets
        chunk = largest > 0 ? largest : ml.pc->packet_size;
    }
    if (chunk <= 0)
        chunk = !ml.pc ? SIM_CHUNK : framed ? ml.pc->packet_size : ml.pc->block_size;
    if (framed)
        chunk = std::min(chunk, ml.pc->protocol == PROTOCOL_SMALL ? SP_SMALL_MAX : SP_SHORT_MAX);
    return size_t(std::max(chunk, 1));
}

bool stopped(const ModuleLink& ml, const PacedSendOptions& opt)
{
    return module_link_stopped(ml) || (opt.stop && opt.stop());
}

// Records why the send ends; false.
bool give_up(ModuleLink& ml, LinkError e)
{
    module_link_fail(ml, e);
    return false;
}

// Asks the module's room until it takes n bytes; false (ml.last says why) when it does not
// in time, a request fails or the send is ended.
bool ask_room(ModuleLink& ml, const PacedSendOptions& opt, size_t n, int& room, size_t sent)
{
    PortConfig& pc = *ml.pc;
    const uint64_t until = clock_now_ms() + uint64_t(std::max(opt.room_limit_ms, 0));
    for (int asks = 1; room < int(n); ++asks) {
        const int answer = proto_buffer_info(pc);
        if (answer < 0)
            return give_up(ml, module_link_port_error(pc));
        room = answer;
        if (opt.output && pc.module_send_count > 0) {
            uint8_t out[SP_SHORT_MAX];
            const long got = proto_fetch_output(pc, out);
            if (got > 0 && !opt.output({out, size_t(got)}, sent))
                return give_up(ml, LinkError::CANCELLED);
        }
        if (room >= int(n))
            return true;
        if ((opt.room_asks > 0 && asks >= opt.room_asks) ||
            (opt.room_limit_ms > 0 && clock_now_ms() >= until))
            return give_up(ml, LinkError::TIMEOUT);
        if (stopped(ml, opt) || !module_link_wait(ml, opt.room_pause_ms))
            return give_up(ml, LinkError::CANCELLED);
    }
    return true;
}

// Waits until the module has room for n bytes, by the options' way.
bool wait_room(ModuleLink& ml, const PacedSendOptions& opt, size_t n, int& room, size_t sent)
{
    switch (opt.room) {
    case PacedRoom::NONE: return true;
    case PacedRoom::ASK: return ask_room(ml, opt, n, room, sent);
    case PacedRoom::ASSUME:
        if (room >= int(n))
            return true;
        com_drain(*ml.pc);
        room = ml.pc->packet_size;
        return module_link_wait(ml, opt.assume_pause_ms) || give_up(ml, LinkError::CANCELLED);
    }
    return true;
}

}  // namespace

long module_link_send_paced(ModuleLink& ml, std::span<const uint8_t> data,
                            const PacedSendOptions& opt)
{
    return module_link_paced(ml, data, 0, opt, nullptr);
}

long module_link_paced(ModuleLink& ml, std::span<const uint8_t> stream, size_t from,
                       const PacedSendOptions& opt, SendTally* tally)
{
    const std::span<const uint8_t> data = stream.subspan(std::min(from, stream.size()));
    ml.last = LinkError::NONE;
    if (ml.link ? !ml.sim : !ml.pc || !com_is_open(*ml.pc))
        return module_link_fail(ml, LinkError::NOT_OPEN);
    const bool framed = !ml.link && ml.pc->protocol != PROTOCOL_RAW;
    PacedPort settings(ml.link ? nullptr : ml.pc, opt);
    const size_t chunk = chunk_size(ml, opt, framed);
    int room = 0;  // known free room in the module's input
    size_t sent = 0;
    size_t end = data.size();
    while (sent < end) {
        if (stopped(ml, opt)) {
            give_up(ml, LinkError::CANCELLED);
            break;
        }
        size_t n = std::min(chunk, end - sent);
        // The chunk that would carry the first byte of the tail: the caller may keep it back.
        const size_t at = from + sent;
        if (opt.keep_tail && at <= opt.keep_from && opt.keep_from < at + n && opt.keep_tail()) {
            end = opt.keep_from - from;
            n = end - sent;
            if (n == 0)
                break;
        }
        if (framed && !wait_room(ml, opt, n, room, sent))
            break;
        if (tally)
            tally->going(n);
        if (!module_link_send(ml, data.subspan(sent, n)))
            break;
        if (tally)
            tally->went(n);
        sent += n;
        room -= int(n);
        if (opt.progress && !opt.progress(sent, data.size())) {
            give_up(ml, LinkError::CANCELLED);
            break;
        }
    }
    return long(sent);
}
