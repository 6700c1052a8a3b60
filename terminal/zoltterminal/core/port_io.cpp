// The port's ring, its packets and the fetch cycle, on the suite's port API.
#include <algorithm>

#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "seriallink/tick.h"
#include "termcore/port.h"

int Port::Ticks()
{
    return int(tick_now());
}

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
    uint64_t end = clock_now_ms() + uint64_t(ms);
    for (uint64_t now = clock_now_ms(); now < end; now = clock_now_ms()) {
        if (Closing())
            return false;
        clock_sleep_ms(uint32_t(std::min<uint64_t>(end - now, TICK_MS)));
    }
    return !Closing();
}

int Port::InQueue()
{
    return int(com_waiting(pc_));
}

bool Port::Send(uint8_t length, const uint8_t* data)
{
    std::span<const uint8_t> bytes(data, length);
    if (small_protocol_.load())
        return proto_send_data(pc_, bytes);
    return com_send(pc_, data, length) == long(length);
}

int Port::Poll()
{
    if (!small_protocol_.load()) {
        // Only as many bytes as the ring can take; the rest stays queued in the driver.
        long waiting = com_waiting(pc_);
        long room = RingFree();
        if (waiting <= 0 || room <= 0)
            return -1;
        std::vector<uint8_t> buf(size_t(std::min(waiting, room)));
        long got = com_read(pc_, buf.data(), buf.size(), 0);
        if (got <= 0)
            return -1;
        ring_.write(std::span(buf).first(size_t(got)));
        return int(got);
    }

    // A module keeps its output until asked: ask only when a whole answer fits. Only data
    // frames carry the module's output; anything else is not for the ring.
    if (RingFree() < SP_SMALL_MAX)
        return 0;
    uint8_t data[SP_SMALL_MAX];
    long length = proto_fetch_output(pc_, data);
    if (length < 0)
        return -1;
    ring_.write(std::span(data, size_t(length)));
    return int(length);
}
