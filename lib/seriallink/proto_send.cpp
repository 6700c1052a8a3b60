// Sending frames until acknowledged, and receiving reply frames.
#include <algorithm>

#include "com_internal.h"
#include "platform/clock.h"
#include "proto_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "seriallink/tick.h"

namespace {

// How long the line must stay quiet after a stray byte before a frame is sent again.
constexpr int QUIET_TICKS = 10;

// Whole ticks the line takes to carry n bytes at the port's rate.
int frame_line_ticks(const PortConfig& pc, size_t n)
{
    return (com_line_ms(pc, long(n)) + TICK_MS - 1) / TICK_MS;
}

// Reads from the open link. A wait for n bytes is given the time the line takes to carry them
// on top of its own: a reply of 255 bytes takes 2.1 s at 1200 baud.
struct LinkSource : FrameSource {
    PortConfig& pc;
    explicit LinkSource(PortConfig& p) : pc(p) {}
    int read_block(uint8_t* buf, int n, int ticks) override
    {
        const int wait = ticks > 0 ? ticks + frame_line_ticks(pc, size_t(n)) : ticks;
        return com_read(pc, buf, size_t(n), wait) == n ? n : 0;
    }
};

// Drops what the module sends until the line has been quiet for QUIET_TICKS, for at most
// `limit` ticks: an answer to an earlier request that came late, and what follows it, is not
// taken for the acknowledge of the frame sent next.
void drop_until_quiet(PortConfig& pc, int limit)
{
    const int32_t deadline = tick_deadline(limit);
    uint8_t b = 0;
    while (com_read(pc, &b, 1, QUIET_TICKS) == 1 && !tick_passed(deadline))
        com_drain(pc);
}

bool send_frame(PortConfig& pc, bool short_frame, uint8_t type, std::span<const uint8_t> data)
{
    com_ok(pc);
    size_t length = short_frame ? short_frame_build(type, data, pc.frame)
                                : small_frame_build(type, data, pc.frame);
    if (length == 0)
        return com_fail(pc, LinkError::TOO_LONG);  // never built
    if (!com_is_open(pc))
        return com_fail(pc, LinkError::NOT_OPEN);
    pc.in_flight = {};
    LinkError why = LinkError::NO_ACK;
    const bool data_frame = type == SP_DC1 || type == SP_DC3;
    // A copy left whole and the module did not refuse it: it may have taken it.
    bool maybe_taken = false;
    int attempts = proto_attempts(pc);
    for (int a = 0; a < attempts; ++a) {
        if (a > 0 && pc.on_retry && !pc.on_retry(a))
            return com_fail(pc, LinkError::CANCELLED);
        if (a > 0 && short_frame)
            clock_sleep_ms(10);
        com_drain(pc);
        if (com_write(pc, pc.frame.data(), length) != long(length)) {
            why = pc.last;
            if (why == LinkError::REMOVED || why == LinkError::NOT_OPEN ||
                why == LinkError::CANCELLED)
                break;
            continue;
        }
        if (maybe_taken && data_frame)
            ++pc.resent;
        if (!pc.read_acks) {
            com_ok(pc);
            return true;
        }
        // The acknowledge wait counts from the frame's end on the line: the write returns once
        // the port has taken the frame, which at a low rate leaves the line busy with it for
        // longer than the wait itself (a 258-byte frame takes 2.2 s at 1200 baud).
        const int wait = proto_wait(pc, pc.timing.ack_wait) + frame_line_ticks(pc, length);
        const int32_t deadline = tick_deadline(wait);
        int ack = com_read_byte(pc, wait);
        if (ack == SP_ACK) {
            // The module took the frame: the line carries nothing written before its end.
            com_output_taken(pc);
            com_ok(pc);
            return true;
        }
        maybe_taken = maybe_taken || ack != SP_NAK;
        why = ack >= 0 || pc.last == LinkError::TIMEOUT ? LinkError::NO_ACK : pc.last;
        // Only data frames: a request the module acknowledges late is none of what a send
        // handed over.
        if (why == LinkError::CANCELLED && data_frame)
            pc.in_flight = {.waiting = true, .data = data.size(), .deadline = deadline};
        if (why == LinkError::REMOVED || why == LinkError::CANCELLED)
            break;
        // Another byte than an acknowledge: the module is sending something else, the late
        // answer to an earlier request, say, and may acknowledge the frame behind it. The next
        // attempt waits until it has all come.
        if (ack >= 0 && ack != SP_NAK)
            drop_until_quiet(pc, wait);
        if (!short_frame && pc.timing.retry_pause_ms > 0)
            clock_sleep_ms(uint32_t(pc.timing.retry_pause_ms));
    }
    return com_fail(pc, why);
}

}  // namespace

int proto_wait(const PortConfig& pc, int ticks)
{
    return ticks == PROTO_WAIT_CTS_LIMIT ? pc.cts_limit : ticks;
}

int proto_attempts(const PortConfig& pc)
{
    return pc.timing.attempts > 0 ? pc.timing.attempts : pc.retries;
}

int proto_repeats(const PortConfig& pc)
{
    if (pc.timing.repeats == PROTO_NO_REPEATS)
        return 0;
    return pc.timing.repeats > 0 ? pc.timing.repeats : pc.retries;
}

bool proto_small_send(PortConfig& pc, uint8_t type, std::span<const uint8_t> data)
{
    return send_frame(pc, false, type, data);
}

bool proto_short_send(PortConfig& pc, uint8_t type, std::span<const uint8_t> data)
{
    return send_frame(pc, true, type, data);
}

LinkError proto_small_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                           int header_ticks, int data_ticks, size_t* length)
{
    *length = 0;
    if (src.read_block(frame.data(), SP_SMALL_HEADER, header_ticks) != SP_SMALL_HEADER)
        return LinkError::TIMEOUT;
    *length = SP_SMALL_HEADER;
    if (frame[0] != SP_DC1 && frame[0] != SP_DC2)
        return LinkError::BAD_REPLY;
    int rest = frame[1] + 1;
    if (src.read_block(frame.data() + SP_SMALL_HEADER, rest, data_ticks) != rest)
        return LinkError::CUT_OFF;
    *length += size_t(rest);
    return small_frame_check(frame.first(*length)) ? LinkError::NONE : LinkError::BAD_CHECK;
}

LinkError proto_short_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                           int header_ticks, int data_ticks, size_t* length)
{
    *length = 0;
    if (src.read_block(frame.data(), SP_SHORT_HEADER, header_ticks) != SP_SHORT_HEADER)
        return LinkError::TIMEOUT;
    *length = SP_SHORT_HEADER;
    if (frame[0] != SP_DC3 && frame[0] != SP_DC4)
        return LinkError::BAD_REPLY;
    int n = frame[1] | frame[2] << 8;
    if (n > SP_SHORT_MAX)
        return LinkError::TOO_LONG;
    int rest = n + 2;
    if (src.read_block(frame.data() + SP_SHORT_HEADER, rest, data_ticks) != rest)
        return LinkError::CUT_OFF;
    *length += size_t(rest);
    return short_frame_check(frame.first(*length)) ? LinkError::NONE : LinkError::BAD_CHECK;
}

LinkError proto_read_reply(PortConfig& pc, bool short_frame, size_t* length)
{
    LinkSource src(pc);
    LinkError e = short_frame
                      ? proto_short_read(src, pc.frame, proto_wait(pc, pc.timing.short_header),
                                         proto_wait(pc, pc.timing.short_data), length)
                      : proto_small_read(src, pc.frame, proto_wait(pc, pc.timing.small_header),
                                         proto_wait(pc, pc.timing.small_data), length);
    // A reply that stopped because the port went or the wait was ended says so.
    if ((e == LinkError::TIMEOUT || e == LinkError::CUT_OFF) &&
        (pc.last == LinkError::REMOVED || pc.last == LinkError::CANCELLED ||
         pc.last == LinkError::NOT_OPEN || pc.last == LinkError::IO))
        e = pc.last;
    return e;
}

namespace {

int receive(PortConfig& pc, bool short_frame, uint8_t& type, uint16_t& n, std::span<uint8_t> data)
{
    const size_t header = short_frame ? SP_SHORT_HEADER : SP_SMALL_HEADER;
    size_t length = 0;
    const LinkError e = proto_read_reply(pc, short_frame, &length);
    if (length >= header) {
        type = pc.frame[0];
        n = short_frame ? uint16_t(pc.frame[1] | pc.frame[2] << 8) : pc.frame[1];
        const size_t have = std::min<size_t>(n, length - header);
        std::copy_n(pc.frame.begin() + long(header), std::min(have, data.size()), data.begin());
    }
    if (e == LinkError::NONE) {
        com_ok(pc);
        return 1;
    }
    com_fail(pc, e);
    return e == LinkError::BAD_CHECK ? 0 : -1;
}

}  // namespace

int proto_small_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data)
{
    return receive(pc, false, type, n, data);
}

int proto_short_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data)
{
    return receive(pc, true, type, n, data);
}
