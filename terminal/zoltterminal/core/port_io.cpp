// The port's ring, its packets and the fetch cycle, on the module link.
#include <algorithm>
#include <utility>

#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "seriallink/proto_frame.h"
#include "zoltterminal/core/port.h"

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
    const long waiting = com_waiting(pc_);
    // Each error is reported by one query only.
    const int errors = std::exchange(pc_.line_errors, 0);
    if (waiting >= 0 && errors != 0)
        return -errors;
    return int(waiting);
}

ModuleLink& Port::ExchangeLink()
{
    pc_.protocol = small_protocol_.load() ? PROTOCOL_SMALL : PROTOCOL_RAW;
    return link_;
}

size_t Port::SendPacket(uint8_t length, const uint8_t* data)
{
    ModuleLink& ml = ExchangeLink();
    const uint64_t before = ml.input_sent;
    module_link_send(ml, std::span(data, length));
    return size_t(ml.input_sent - before);
}

bool Port::Send(uint8_t length, const uint8_t* data)
{
    return SendPacket(length, data) == length;
}

int Port::Poll()
{
    FreeLine();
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
    const int n = module_link_read(ml, poll_buf_.data(), raw ? room : SP_SMALL_MAX);
    // A negative count is a port that failed. No bytes raw, or none from an exchange that
    // failed (only data frames carry the module's output), is nothing for the ring either.
    if (n < 0 || (n == 0 && (raw || pc_.last != LinkError::NONE)))
        return -1;
    ring_.write(std::span(poll_buf_).first(size_t(n)));
    return n;
}
