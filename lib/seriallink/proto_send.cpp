// Sending frames until acknowledged, and receiving reply frames.
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "proto_internal.h"
#include "seriallink/proto_link.h"

namespace {

// Reads from the open link.
struct LinkSource : FrameSource {
    PortConfig& pc;
    explicit LinkSource(PortConfig& p) : pc(p) {}
    int read_block(uint8_t* buf, int n, int ticks) override
    {
        int r = com_read_block(pc, buf, n, ticks);
        return r == n ? n : 0;
    }
};

int send_frame(PortConfig& pc, bool short_frame, int type, int n, const uint8_t* data)
{
    if (n < 0)
        return 0;
    std::span<const uint8_t> payload(data, data ? size_t(n) : 0);
    if (!data && n > 0)
        return 0;
    size_t length = short_frame ? short_frame_build(uint8_t(type), payload, pc.frame)
                                : small_frame_build(uint8_t(type), payload, pc.frame);
    if (length == 0)
        return 0;  // too long for the frame: never built
    int attempts = proto_attempts(pc);
    for (int a = 0; a < attempts; ++a) {
        if (a > 0 && pc.on_retry && !pc.on_retry(a))
            return 0;
        if (a > 0 && short_frame)
            clock_sleep_ms(10);
        com_drain(pc);
        if (!com_write_block(pc, pc.frame.data(), int(length)))
            continue;
        if (!pc.read_acks)
            return 1;
        if (com_read_byte(pc, proto_wait(pc, pc.timing.ack_wait)) == SP_ACK)
            return 1;
    }
    return 0;
}

int to_receive_result(const PortConfig& pc, FrameResult r)
{
    switch (r) {
    case FrameResult::GOOD: return 1;
    case FrameResult::BAD_CHECK:
    case FrameResult::TOO_LONG: return 0;
    default: return pc.timing.zero_on_timeout ? 0 : -1;
    }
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
    return pc.timing.repeats > 0 ? pc.timing.repeats : pc.retries;
}

int proto_small_send(PortConfig& pc, int type, int n, const uint8_t* data)
{
    return send_frame(pc, false, type, n, data);
}

int proto_short_send(PortConfig& pc, int type, int n, const uint8_t* data)
{
    return send_frame(pc, true, type, n, data);
}

FrameResult proto_small_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                             int header_ticks, int data_ticks, size_t* length)
{
    *length = 0;
    if (src.read_block(frame.data(), SP_SMALL_HEADER, header_ticks) != SP_SMALL_HEADER)
        return FrameResult::NO_HEADER;
    *length = SP_SMALL_HEADER;
    if (frame[0] != SP_DC1 && frame[0] != SP_DC2)
        return FrameResult::BAD_TYPE;
    int rest = frame[1] + 1;
    if (src.read_block(frame.data() + SP_SMALL_HEADER, rest, data_ticks) != rest)
        return FrameResult::CUT_OFF;
    *length += size_t(rest);
    return small_frame_check(frame.first(*length)) ? FrameResult::GOOD : FrameResult::BAD_CHECK;
}

FrameResult proto_short_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                             int header_ticks, int data_ticks, size_t* length)
{
    *length = 0;
    if (src.read_block(frame.data(), SP_SHORT_HEADER, header_ticks) != SP_SHORT_HEADER)
        return FrameResult::NO_HEADER;
    *length = SP_SHORT_HEADER;
    if (frame[0] != SP_DC3 && frame[0] != SP_DC4)
        return FrameResult::BAD_TYPE;
    int n = frame[1] | frame[2] << 8;
    if (n > SP_SHORT_MAX)
        return FrameResult::TOO_LONG;
    int rest = n + 2;
    if (src.read_block(frame.data() + SP_SHORT_HEADER, rest, data_ticks) != rest)
        return FrameResult::CUT_OFF;
    *length += size_t(rest);
    return short_frame_check(frame.first(*length)) ? FrameResult::GOOD : FrameResult::BAD_CHECK;
}

FrameResult proto_read_reply(PortConfig& pc, bool short_frame, size_t* length)
{
    LinkSource src(pc);
    if (short_frame)
        return proto_short_read(src, pc.frame, proto_wait(pc, pc.timing.short_header),
                                proto_wait(pc, pc.timing.short_data), length);
    return proto_small_read(src, pc.frame, proto_wait(pc, pc.timing.small_header),
                            proto_wait(pc, pc.timing.small_data), length);
}

namespace {

int receive(PortConfig& pc, bool short_frame, uint8_t& type, uint16_t& n, std::span<uint8_t> data)
{
    size_t length = 0;
    FrameResult r = proto_read_reply(pc, short_frame, &length);
    size_t header = short_frame ? SP_SHORT_HEADER : SP_SMALL_HEADER;
    if (length >= header) {
        type = pc.frame[0];
        n = short_frame ? uint16_t(pc.frame[1] | pc.frame[2] << 8) : pc.frame[1];
    }
    if (length > header) {
        size_t have = std::min<size_t>(n, length - header);
        size_t copy = std::min(have, data.size());
        std::copy_n(pc.frame.begin() + long(header), copy, data.begin());
    }
    return to_receive_result(pc, r);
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
