// Queue readings, timed reads and writes with the CTS wait.
#include <termios.h>
#include <sys/ioctl.h>

#include "platform/clock.h"
#include "com_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/tick.h"

namespace {

// How often com_drain asks a failing queue reading again.
constexpr int DRAIN_ASKS = 5;

// Waits while CTS holds the output back: false after more than cts_limit tick changes, or at
// once when the device has gone.
bool cts_wait(PortConfig& pc)
{
    int32_t deadline = tick_deadline(pc.cts_limit + 1);
    for (;;) {
        int busy = com_busy(pc);
        if (busy == 0)
            return true;
        if (busy < 0 && serial_hung_up(pc.dev))
            return false;
        if (tick_passed(deadline))
            return false;
        tick_sleep_to_next();
    }
}

bool write_all(PortConfig& pc, const uint8_t* data, int n)
{
    if (!com_is_open(pc) || n < 0)
        return false;
    if (!cts_wait(pc))
        return false;
    int timeout = pc.profile.write_timeout_ms + n + 2 * com_line_ms(pc, n);
    return serial_write(pc.dev, data, size_t(n), timeout) == size_t(n);
}

}  // namespace

int com_line_ms(const PortConfig& pc, long n)
{
    const int baud = pc.baud;
    if (baud <= 0 || n <= 0)
        return 0;
    return int((int64_t(n) * 10 * 1000 + baud - 1) / baud);
}

int com_wait_sent(PortConfig& pc, int timeout_ms)
{
    if (!com_is_open(pc))
        return 0;
    if (!serial_drain_output(pc.dev, timeout_ms))
        return 0;
    return serial_hung_up(pc.dev) ? 0 : 1;
}

int com_bytes_waiting(PortConfig& pc)
{
    if (!com_is_open(pc))
        return -1;
    int n = serial_input_count(pc.dev);
    if (pc.link == LinkType::PROGRAMMER) {
        if (n >= 0)
            return n;
        if (!pc.profile.programmer_reconnect)
            return 0;
        com_reopen_programmer(pc);
        return 0;
    }
    if (n < 0)
        return -1;
    int flags = serial_error_flags(pc.dev);
    return flags ? -flags : n;
}

int com_output_pending(PortConfig& pc)
{
    if (!com_is_open(pc))
        return -1;
    int n = serial_output_count(pc.dev);
    if (n < 0)
        return -1;
    int flags = serial_error_flags(pc.dev);
    return flags ? -flags : n;
}

void com_drain(PortConfig& pc)
{
    if (!com_is_open(pc))
        return;
    int n = com_bytes_waiting(pc);
    // A negative reading (error flags, now cleared) turns into the count on the next one; a
    // reading that keeps failing is given up after a few asks.
    for (int ask = 0; n < 0 && !pc.profile.drain_asks_once && ask < DRAIN_ASKS && com_is_open(pc);
         ++ask)
        n = com_bytes_waiting(pc);
    uint8_t sink[256];
    for (long left = n > 0 ? n + 1 : 0; left > 0;) {
        long got = serial_read(pc.dev, sink, size_t(std::min<long>(left, sizeof sink)));
        if (got <= 0)
            break;
        left -= got;
    }
}

int com_read_byte(PortConfig& pc, int ticks)
{
    if (!com_is_open(pc))
        return -1;
    int32_t deadline = tick_deadline(ticks);
    for (;;) {
        uint8_t b;
        long got = serial_read(pc.dev, &b, 1);
        if (got == 1)
            return b;
        if (got < 0 || ticks <= 0 || tick_passed(deadline))
            return -1;
        tick_wait_input(pc.dev, deadline);
    }
}

int com_read_block(PortConfig& pc, uint8_t* buf, int n, int ticks)
{
    if (!com_is_open(pc))
        return -1;
    if (n <= 0)
        return 0;
    int32_t deadline = tick_deadline(ticks);
    for (;;) {
        int waiting = com_bytes_waiting(pc);
        if (waiting >= n) {
            int have = 0;
            while (have < n) {
                long got = serial_read(pc.dev, buf + have, size_t(n - have));
                if (got <= 0)
                    break;
                have += int(got);
            }
            return have == n ? n : 0;
        }
        if (!com_is_open(pc) || serial_hung_up(pc.dev) || tick_passed(deadline))
            return 0;
        if (waiting > 0)
            clock_sleep_ms(1);  // part of the block is there: the rest follows shortly
        else
            tick_wait_input(pc.dev, deadline);
    }
}

int com_busy(PortConfig& pc)
{
    if (!pc.handshake || pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return 0;
    SerialModem m = serial_modem(pc.dev);
    switch (m.state) {
    case SerialModemState::OK: return (m.lines & TIOCM_CTS) ? 0 : 1;
    case SerialModemState::UNSUPPORTED: return 0;  // no modem lines: never holds output back
    default: return -1;
    }
}

int com_write_byte(PortConfig& pc, int byte)
{
    uint8_t b = static_cast<uint8_t>(byte);
    return write_all(pc, &b, 1) ? 1 : 0;
}

int com_write_block(PortConfig& pc, const uint8_t* data, int n)
{
    return write_all(pc, data, n) ? 1 : 0;
}

int com_send(PortConfig& pc, const uint8_t* data, int length)
{
    if (length <= 0)
        return 1;
    if (pc.block_size > 1) {
        for (int at = 0; at < length; at += pc.block_size)
            if (!com_write_block(pc, data + at, std::min(pc.block_size, length - at)))
                return 0;
        return 1;
    }
    for (int at = 0; at < length; ++at)
        if (!com_write_byte(pc, data[at]))
            return 0;
    return 1;
}
