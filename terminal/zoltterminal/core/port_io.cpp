// The port's ring, its packets and the fetch cycle, on the module link.
#include <algorithm>
#include <cstring>

#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"
#include "zoltterminal/core/port.h"

namespace {

// The module's answers, read from the port.
struct PortSource : FrameSource {
    PortConfig& pc;
    explicit PortSource(PortConfig& p) : pc(p) {}
    int read_block(uint8_t* buf, int n, int ticks) override
    {
        return com_read(pc, buf, size_t(n), ticks) == n ? n : 0;
    }
};

// The port failed, or the wait was ended: asking again is pointless.
bool exchange_over(LinkError e)
{
    return e == LinkError::REMOVED || e == LinkError::NOT_OPEN || e == LinkError::CANCELLED ||
           e == LinkError::IO;
}

}  // namespace

int Port::RingFree() const
{
    return int(ring_.room());
}

int Port::RingUnread() const
{
    return int(ring_.count());
}

int Port::TakeReceived(std::vector<uint8_t>& log, int count)
{
    return int(ring_.read_into(log, size_t(std::max(count, 0))));
}

bool Port::Pause(int ms)
{
    return module_link_wait(link_, ms);
}

int Port::InQueue()
{
    return int(com_waiting(pc_));
}

ModuleLink& Port::ExchangeLink()
{
    pc_.protocol = small_protocol_.load() ? PROTOCOL_SMALL : PROTOCOL_RAW;
    return link_;
}

size_t Port::SendPacket(uint8_t length, const uint8_t* data)
{
    ModuleLink& ml = ExchangeLink();
    if (pc_.protocol == PROTOCOL_RAW) {
        const long went = com_send(pc_, data, length);
        return went > 0 ? size_t(went) : 0;
    }
    return module_link_send(ml, std::span(data, length)) ? length : 0;
}

bool Port::Send(uint8_t length, const uint8_t* data)
{
    return SendPacket(length, data) == length;
}

LinkError Port::ReadAnswer()
{
    PortSource src(pc_);
    size_t length = 0;
    LinkError e = proto_small_read(src, pc_.frame, PORT_WAIT_TICKS, PORT_WAIT_TICKS, &length);
    // An answer that stopped coming because the port went or the wait was ended says so.
    if ((e == LinkError::TIMEOUT || e == LinkError::CUT_OFF) && exchange_over(pc_.last))
        e = pc_.last;
    return e;
}

int Port::FetchSmall(uint8_t* out)
{
    const uint8_t ask[] = {SP_REQ_SEND_BUFFER};
    phase_ = Phase::ASKING;
    const bool taken = proto_small_send(pc_, SP_DC2, ask);
    phase_ = Phase::ANSWERING;
    LinkError e = taken ? ReadAnswer() : pc_.last;
    // A damaged answer is asked for again with 'R', one that did not come with 'S'.
    for (int i = 0; taken && i < pc_.retries && e != LinkError::NONE && !exchange_over(e); ++i) {
        const uint8_t again[] = {e == LinkError::BAD_CHECK || e == LinkError::CUT_OFF
                                     ? SP_REQ_REPEAT
                                     : SP_REQ_SEND_BUFFER};
        if (!Pause(PORT_RETRY_PAUSE_MS)) {
            e = LinkError::CANCELLED;
            break;
        }
        e = proto_small_send(pc_, SP_DC2, again) ? ReadAnswer() : pc_.last;
    }
    phase_ = Phase::NONE;
    pc_.last = e;
    // Only data frames carry the module's output.
    if (e != LinkError::NONE || pc_.frame[0] != SP_DC1)
        return -1;
    const int n = pc_.frame[1];
    std::memcpy(out, pc_.frame.data() + SP_SMALL_HEADER, size_t(n));
    return n;
}

int Port::Poll()
{
    if (!link_.pc)
        return -1;
    ModuleLink& ml = ExchangeLink();
    const bool raw = pc_.protocol == PROTOCOL_RAW;
    // Raw: only as many bytes as the ring can take; the rest stays queued in the driver. A
    // module in the small protocol keeps its output until asked: ask only when a whole answer
    // fits (one exchange, with the port's attempts and repeats).
    const int room = RingFree();
    if (raw && room <= 0)
        return -1;
    if (!raw && room < SP_SMALL_MAX)
        return 0;
    int n;
    if (raw) {
        n = module_link_read(ml, poll_buf_.data(), room);
    } else {
        n = FetchSmall(poll_buf_.data());
        if (n < 0 && link_error_lost(pc_.last))
            com_removed(pc_);  // an adapter pulled out: closed then
    }
    // A negative count is a port that failed or an exchange without output; no bytes raw is
    // nothing for the ring either.
    if (n < 0 || (n == 0 && raw))
        return -1;
    ring_.write(std::span(poll_buf_).first(size_t(n)));
    return n;
}
