// Queue readings, timed reads and writes with the CTS wait.
#include <termios.h>
#include <sys/ioctl.h>

#include <algorithm>

#include "com_internal.h"
#include "seriallink/com_link.h"
#include "seriallink/tick.h"

namespace {

// Relies on the device's own last result, so it must be called before another device call replaces
// it; whatever isn't REMOVED counts as IO.
LinkError device_error(const PortConfig& pc)
{
    return pc.dev.last == PlatformError::REMOVED ? LinkError::REMOVED : LinkError::IO;
}

// Waits while CTS holds the output back: NONE once it is free; HELD after more than
// cts_limit tick changes; REMOVED at once when the device has gone; CANCELLED when asked.
LinkError cts_wait(PortConfig& pc)
{
    int32_t deadline = tick_deadline(pc.cts_limit + 1);
    for (;;) {
        // CTS is tested ahead of the other conditions, so a free line gives NONE even when the
        // deadline has passed, and the wait callback runs only once the line is found held.
        if (!com_held(pc))
            return LinkError::NONE;
        com_waiting(pc);
        if (serial_hung_up(pc.dev))
            return LinkError::REMOVED;
        if (com_cancelled(pc))
            return LinkError::CANCELLED;
        if (tick_passed(deadline))
            return LinkError::HELD;
        tick_sleep_to_next();
    }
}

}  // namespace

bool com_cancelled(const PortConfig& pc)
{
    return pc.cancel && pc.cancel();
}

void com_waiting(const PortConfig& pc)
{
    if (pc.on_wait)
        pc.on_wait();
}

SerialStop com_stop(const PortConfig& pc)
{
    // The stop holds the addresses of pc.cancel and pc.on_wait, so pc must outlive the call it is
    // passed to.
    return {.asked = &pc.cancel, .fd = pc.cancel_fd, .waiting = &pc.on_wait};
}

int com_line_ms(const PortConfig& pc, long n)
{
    return int(serial_line_ms(n, pc.baud));
}

bool com_flush(PortConfig& pc, int timeout_ms)
{
    com_ok(pc);
    if (!com_is_open(pc))
        return com_fail(pc, LinkError::NOT_OPEN);
    // A hang-up is named ahead of a cancel. pc.cancel is asked afresh here, so it has to keep
    // answering true for the outcome to be CANCELLED and not HELD.
    if (!serial_drain_output(pc.dev, timeout_ms, com_stop(pc)))
        return com_fail(pc, serial_hung_up(pc.dev) ? LinkError::REMOVED
                            : com_cancelled(pc)    ? LinkError::CANCELLED
                                                   : LinkError::HELD);
    if (serial_hung_up(pc.dev))
        return com_fail(pc, LinkError::REMOVED);
    return true;
}

long com_waiting(PortConfig& pc)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    int n = serial_input_count(pc.dev);
    if (pc.link == LinkType::PROGRAMMER) {
        if (n >= 0)
            return n;
        // The result is 0 even when the reopening fails: pc.last then says why, the link is
        // closed, and the next call gives -1.
        if (pc.com.programmer_reconnect)
            com_reopen_programmer(pc);
        return 0;
    }
    if (n < 0) {
        com_fail(pc, device_error(pc), pc.dev.error);
        return -1;
    }
    // Replaces the flags of the previous reading, so a caller that wants them must look before the
    // next count or drain.
    pc.line_errors = serial_error_flags(pc.dev);
    return n;
}

long com_pending(PortConfig& pc)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    int n = serial_output_count(pc.dev);
    if (n < 0) {
        com_fail(pc, device_error(pc), pc.dev.error);
        return -1;
    }
    return n;
}

long com_output_held(PortConfig& pc)
{
    // Returning here leaves pc.last and pc.error as they were; past this point com_pending resets
    // them.
    if (!com_is_open(pc) || !serial_output_counted(pc.dev))
        return -1;
    return com_pending(pc);
}

long com_output_ahead(PortConfig& pc)
{
    return com_is_open(pc) ? serial_output_ahead(pc.dev) : 0;
}

long com_output_ahead_at(PortConfig& pc, int64_t now_us)
{
    return com_is_open(pc) ? serial_output_ahead_at(pc.dev, now_us) : 0;
}

void com_output_taken(PortConfig& pc)
{
    if (com_is_open(pc))
        serial_output_taken(pc.dev);
}

long com_drain(PortConfig& pc)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    // What is waiting now (and a byte more); a line that keeps sending cannot hold it here.
    // Nothing waiting is nothing to read.
    int waiting = serial_input_count(pc.dev);
    // A count of 600 gives 601, read as at most 256, 256 and 89 bytes. A failed count (below 0)
    // still tries to read, with 65536 as the bound.
    long left = waiting > 0 ? waiting + 1L : waiting == 0 ? 0L : 65536L;
    long dropped = 0;
    uint8_t sink[256];
    while (left > 0) {
        long got = serial_read(pc.dev, sink, size_t(std::min<long>(left, sizeof sink)));
        if (got <= 0)
            break;
        dropped += got;
        left -= got;
        // Dropped bytes count as received too, so pc.received follows what was taken from the
        // device, not what callers were given.
        pc.received += uint64_t(got);
    }
    pc.line_errors = serial_error_flags(pc.dev);
    return dropped;
}

long com_read(PortConfig& pc, uint8_t* buf, size_t n, int ticks)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    size_t have = 0;
    // One deadline covers the whole read; bytes that arrive do not extend it.
    int32_t deadline = tick_deadline(ticks);
    for (;;) {
        if (have < n) {
            long got = serial_read(pc.dev, buf + have, n - have);
            if (got < 0) {
                com_fail(pc, device_error(pc));
                return long(have);
            }
            have += size_t(got);
            pc.received += uint64_t(got);
        }
        if (have == n)
            return long(n);
        // Tested after the read, so 0 ticks still makes one attempt and bytes already there at the
        // deadline are taken. When time is up and a cancel is asked as well, TIMEOUT is reported.
        if (ticks <= 0 || tick_passed(deadline)) {
            com_fail(pc, LinkError::TIMEOUT);
            return long(have);
        }
        if (com_cancelled(pc)) {
            com_fail(pc, LinkError::CANCELLED);
            return long(have);
        }
        com_waiting(pc);
        // With something to call as it waits, in steps of COM_WAIT_LOOK_MS at most.
        const int32_t step = tick_deadline(COM_WAIT_LOOK_MS / TICK_MS);
        tick_wait_input_or(pc.dev, pc.on_wait ? tick_first(step, deadline) : deadline,
                           pc.cancel_fd);
    }
}

int com_read_byte(PortConfig& pc, int ticks)
{
    uint8_t b = 0;
    // A received zero byte comes back as 0, so callers must compare with -1 and not test for
    // truth.
    return com_read(pc, &b, 1, ticks) == 1 ? b : -1;
}

bool com_held(PortConfig& pc)
{
    if (!pc.handshake || pc.link != LinkType::COM || !serial_is_open(pc.dev))
        return false;
    SerialModem m = serial_modem(pc.dev);
    switch (m.state) {
    case SerialModemState::OK: return (m.lines & TIOCM_CTS) == 0;
    case SerialModemState::UNSUPPORTED: return false;  // no modem lines: never holds output
    // An unreadable status counts as held so that cts_wait goes on to its hang-up test and can
    // report REMOVED; false here would let the write start.
    default: return true;
    }
}

long com_write(PortConfig& pc, const uint8_t* data, size_t n)
{
    com_ok(pc);
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    if (n == 0)
        return 0;
    // Nothing has been handed to the device yet, so the count is 0, not -1, and pc.last tells why.
    if (LinkError e = cts_wait(pc); e != LinkError::NONE) {
        com_fail(pc, e);
        return 0;
    }
    // The bytes queued ahead of these go first: their line time, then this write's own limit.
    const long ahead = com_output_ahead(pc);
    // At 9600 baud with 480 bytes ahead, 960 to write and a 60000 ms write time-out: 500 + 60000 +
    // 960 + 2 * 1000 = 63460 ms.
    const int timeout =
        com_line_ms(pc, ahead) + pc.com.write_timeout_ms + int(n) + 2 * com_line_ms(pc, long(n));
    // Cleared first so that a REMOVED found after a short write comes from this write and not from
    // an earlier call.
    pc.dev.last = PlatformError::NONE;
    size_t wrote = serial_write(pc.dev, data, n, timeout, com_stop(pc));
    pc.written += wrote;
    if (wrote < n)
        com_fail(pc, pc.dev.last == PlatformError::REMOVED ? LinkError::REMOVED
                     : com_cancelled(pc)                   ? LinkError::CANCELLED
                                                           : LinkError::HELD);
    return long(wrote);
}

long com_send(PortConfig& pc, const uint8_t* data, size_t n)
{
    com_ok(pc);
    // Checked here as well as in com_write, whose -1 would only end the loop below and come out as
    // a count of 0.
    if (!com_is_open(pc)) {
        com_fail(pc, LinkError::NOT_OPEN);
        return -1;
    }
    // Never below 1, since a piece of 0 bytes would keep the loop from advancing.
    const size_t block = pc.block_size > 1 ? size_t(pc.block_size) : 1;
    size_t sent = 0;
    while (sent < n) {
        size_t piece = std::min(block, n - sent);
        // Each piece gets its own CTS wait and time allowance. With blocks of 64, 150 bytes go as
        // 64, 64 and 22; if the second takes only 40, the result is 104 and pc.last keeps that
        // piece's reason.
        long wrote = com_write(pc, data + sent, piece);
        if (wrote > 0)
            sent += size_t(wrote);
        if (wrote != long(piece))
            break;
    }
    return long(sent);
}
