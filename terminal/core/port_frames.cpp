// Frames, packets and the fetch cycle of the port.
#include <algorithm>

#include "seriallink/proto_frame.h"
#include "seriallink/proto_link.h"
#include "termcore/port.h"

namespace {

// The port's timed block reads as a byte source for the suite's frame receiver.
struct PortSource : FrameSource {
    Port& port;
    explicit PortSource(Port& p) : port(p) {}
    int read_block(uint8_t* buf, int n, int ticks) override
    {
        return port.ReadBlock(buf, n, ticks);
    }
};

}  // namespace

bool Port::ReceiveFrame(uint8_t& type, uint8_t& length, uint8_t* data)
{
    std::array<uint8_t, SP_FRAME_MAX> frame;
    PortSource source(*this);
    size_t size = 0;
    if (proto_small_read(source, frame, PORT_WAIT_TICKS, PORT_WAIT_TICKS, &size) !=
        FrameResult::GOOD)
        return false;
    type = frame[0];
    length = frame[1];
    std::copy(frame.begin() + SP_SMALL_HEADER, frame.begin() + SP_SMALL_HEADER + length, data);
    return true;
}

bool Port::SendFrame(uint8_t type, uint8_t length, const uint8_t* data)
{
    uint8_t frame[SP_SMALL_MAX + 3];
    size_t size = small_frame_build(type, {data, length}, frame);
    for (int attempt = 0; attempt < retries_ && !Closing(); ++attempt) {
        FlushInput();
        if (!WriteBlock(frame, int(size)))
            continue;
        if (ReadByte(PORT_WAIT_TICKS) == SP_ACK)
            return true;
        if (!Pause(PORT_RETRY_PAUSE_MS))
            break;
    }
    return false;
}

bool Port::SendRaw(const uint8_t* data, int length)
{
    int piece = chunk_ > 1 ? chunk_ : 1;
    for (int pos = 0; pos < length; pos += piece)
        if (!WriteBlock(data + pos, std::min(piece, length - pos)))
            return false;
    return true;
}

bool Port::Send(uint8_t length, const uint8_t* data)
{
    return small_protocol_.load() ? SendFrame(SP_DC1, length, data) : SendRaw(data, length);
}

int Port::Poll()
{
    if (!small_protocol_.load()) {
        // Only as many bytes as the ring can take; the rest stays queued in the driver.
        int waiting = InQueue();
        int room = RingFree() - 1;
        if (waiting <= 0 || room <= 0)
            return -1;
        int got = ReadIntoRing(std::min(waiting, room));
        return got > 0 ? got : -1;
    }

    // A module keeps its output until asked: ask only when a whole answer fits.
    if (RingFree() <= SP_SMALL_MAX)
        return 0;
    uint8_t data[SP_SMALL_MAX + 1];
    int length = FetchOutput(data);
    if (length < 0)
        return -1;
    RingStore(data, length);
    return length;
}

int Port::FetchOutput(uint8_t* data)
{
    const uint8_t request = SP_REQ_SEND_BUFFER, repeat = SP_REQ_REPEAT;
    if (!SendFrame(SP_DC2, 1, &request))
        return -1;
    uint8_t type = 0, length = 0;
    bool got = ReceiveFrame(type, length, data);
    // Only data frames carry the module's output; anything else is not for the ring.
    for (int i = 0; !got && i < retries_ && !Closing(); ++i)
        got = SendFrame(SP_DC2, 1, &repeat) && ReceiveFrame(type, length, data) && type == SP_DC1;
    if (!got || type != SP_DC1)
        return -1;
    return length;
}
