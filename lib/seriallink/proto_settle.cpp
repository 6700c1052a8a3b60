// The acknowledge of a frame that went out before a stop.
#include <algorithm>
#include <utility>

#include "com_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"
#include "seriallink/tick.h"

bool proto_settle(PortConfig& pc, const std::function<bool()>& abort)
{
    const FrameInFlight frame = std::exchange(pc.in_flight, {});
    if (!frame.waiting)
        return com_fail(pc, LinkError::CANCELLED);
    // What stopped the send does not end this wait: only abort, the time left or the port.
    const int left = std::max(int(uint32_t(frame.deadline) - uint32_t(tick_now())), 0);
    std::function<bool()> cancel = std::exchange(pc.cancel, abort);
    const int ack = com_read_byte(pc, left);
    pc.cancel = std::move(cancel);
    if (ack == SP_ACK) {
        com_ok(pc);
        return true;
    }
    const bool port_failed = ack < 0 && pc.last != LinkError::TIMEOUT;
    return com_fail(pc, port_failed ? pc.last : LinkError::CANCELLED);
}
