// The port's ring and its timed byte I/O.
#include <algorithm>

#include "platform/clock.h"
#include "seriallink/tick.h"
#include "termcore/port.h"

int Port::Ticks()
{
    return int(tick_now());
}

// Equal indexes mean an empty ring, so the result is then the whole PORT_RING_SIZE. With write at
// 10 and read at 4 it is PORT_RING_SIZE - 6; with write at 4 and read at 10 it is 6. A writer must
// leave one position free, or a full ring would look empty.
int Port::RingFree() const
{
    int w = ring_write_.load(std::memory_order_relaxed);
    int r = ring_read_.load(std::memory_order_acquire);
    return r > w ? r - w : PORT_RING_SIZE - w + r;
}

int Port::RingUnread() const
{
    return PORT_RING_SIZE - RingFree();
}

// Does not check for room: n must be below RingFree(), which Poll ensures before it fetches a
// frame. The bytes are copied in up to two parts, and the release store comes last so that a
// reader who sees the new index also sees the bytes.
void Port::RingStore(const uint8_t* data, int n)
{
    int w = ring_write_.load(std::memory_order_relaxed);
    int first = std::min(n, PORT_RING_SIZE - w);
    std::copy(data, data + first, ring_.begin() + w);
    std::copy(data + first, data + n, ring_.begin());
    ring_write_.store((w + n) % PORT_RING_SIZE, std::memory_order_release);
}

// Reads up to n waiting bytes straight into the ring (n leaves a position free).
int Port::ReadIntoRing(int n)
{
    int w = ring_write_.load(std::memory_order_relaxed);
    int got = 0;
    while (got < n) {
        int pos = (w + got) % PORT_RING_SIZE;
        // A single read must not run past the end of the array. With 5 positions left there and n
        // = 8, the first read asks for 5 and the next one for 3 at position 0.
        int piece = std::min(n - got, PORT_RING_SIZE - pos);
        long r = serial_read(dev_, ring_.data() + pos, size_t(piece));
        if (r <= 0)
            break;
        got += int(r);
    }
    // Bytes read before an error or an empty read are still published.
    ring_write_.store((w + got) % PORT_RING_SIZE, std::memory_order_release);
    return got;
}

// Appends up to count of the oldest unread bytes to log and returns how many were taken; a
// negative count takes none, and one that is too large takes what is there.
int Port::TakeReceived(std::vector<uint8_t>& log, int count)
{
    int r = ring_read_.load(std::memory_order_relaxed);
    int w = ring_write_.load(std::memory_order_acquire);
    int unread = w >= r ? w - r : PORT_RING_SIZE - r + w;
    count = std::clamp(count, 0, unread);
    int first = std::min(count, PORT_RING_SIZE - r);
    log.insert(log.end(), ring_.begin() + r, ring_.begin() + r + first);
    log.insert(log.end(), ring_.begin(), ring_.begin() + (count - first));
    // The positions go back to the writer only after their bytes are copied out.
    ring_read_.store((r + count) % PORT_RING_SIZE, std::memory_order_release);
    return count;
}

// Waits for input or the next tick change, whichever comes first.
void Port::WaitTick(int32_t deadline)
{
    tick_wait_input(dev_, deadline);
}

// Sleeps in steps of at most TICK_MS so that closing cuts the pause short. False means the port is
// closing, even if the whole time has passed.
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
    if (!serial_is_open(dev_))
        return -1;
    int errors = serial_error_flags(dev_);
    int n = serial_input_count(dev_);
    if (n < 0)
        return -1;
    // Line errors come back as a negative number, so Poll, which reads only on a positive count,
    // leaves the input alone on that call.
    return errors ? -errors : n;
}

void Port::FlushInput()
{
    if (serial_is_open(dev_))
        serial_discard_input(dev_);
}

// Tries the read before looking at the deadline, so ticks of 0 still takes a byte that is already
// waiting.
int Port::ReadByte(int ticks)
{
    if (!serial_is_open(dev_))
        return -1;
    int32_t deadline = tick_deadline(ticks);
    for (;;) {
        uint8_t b = 0;
        long got = serial_read(dev_, &b, 1);
        if (got == 1)
            return b;
        if (got < 0 || ticks <= 0 || tick_passed(deadline) || Closing())
            return -1;
        WaitTick(deadline);
    }
}

// Waits until the whole block is queued before reading, so a timeout returns 0 and leaves a
// partial block in the driver. A closed device gives -1.
int Port::ReadBlock(uint8_t* buffer, int count, int ticks)
{
    if (!serial_is_open(dev_))
        return -1;
    int32_t deadline = tick_deadline(ticks);
    for (;;) {
        int waiting = serial_input_count(dev_);
        if (waiting >= count)
            break;
        if (waiting < 0 || ticks <= 0 || tick_passed(deadline) || Closing())
            return 0;
        WaitTick(deadline);
    }
    long got = count > 0 ? serial_read(dev_, buffer, size_t(count)) : 0;
    return got == count ? count : 0;
}

bool Port::WriteBlock(const uint8_t* buffer, int count)
{
    // Keeps blocks written by different threads from mixing on the line. A write that ends short
    // counts as failed.
    std::lock_guard lock(write_lock_);
    if (!serial_is_open(dev_))
        return false;
    return serial_write(dev_, buffer, size_t(count), PORT_WRITE_TIMEOUT_MS) == size_t(count);
}

bool Port::WriteByte(uint8_t byte)
{
    return WriteBlock(&byte, 1);
}
