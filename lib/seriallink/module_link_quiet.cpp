// Where a raw send's checks of its line's note can change nothing.
#include "module_link_internal.h"

#include <algorithm>
#include <cstdint>

#include "platform/serial_device.h"

RawNoteCheck raw_note_check(const RawNoteSend& s, size_t sent, const RawNoteAt& at, long ahead)
{
    RawNoteCheck c;
    const size_t handed =
        s.from + size_t(std::min<uint64_t>(at.written - s.written0, s.size - s.from));
    // Of this send's bytes those the line may not have carried yet, and of them those that may
    // never reach it.
    const size_t on_line = std::min(handed - s.from, size_t(std::max(ahead, 0L)));
    c.lo = handed - on_line;
    c.kept = handed - (on_line - std::min(on_line, s.carried_at_close));
    c.hi = std::max(std::min(sent + at.chunk, s.size), handed);
    const int64_t n = int64_t(std::max(ahead, 0L)) + int64_t(at.chunk);
    c.line_ms = int(serial_line_ms(n, s.baud));
    c.busy_ms = at.clock_us / 1000 + s.offset_ms + c.line_ms;
    return c;
}

// Later checks (at written w >= at.written, clock t >= at.clock_us, chunk k <= at.chunk, the
// line's end no sooner than at.line_free_us) give
//   hi <= handed(w) + k, lo = max(lo_then, handed(w) - min(HOLD, A(t))) and
//   busy <= t / 1000 + offset + (ahead + k) x 10 000 / baud + 1,
// where A(t), what the line cannot have carried at t, is no less than it is with the line's end
// as it was then (writes only put that end later), and grows with a write of m bytes by at most
// its line time and a microsecond. Each bound is split between the count and the clock.
RawNoteQuiet raw_note_quiet(const RawNoteSend& s, const RawNoteAt& at, size_t lo,
                            const RawNoteHeld& note)
{
    RawNoteQuiet q;
    const int baud = s.baud;
    if (baud <= 0 || note.held_lo <= lo || note.held_lo <= s.from)
        return q;
    const int64_t t0 = at.clock_us;
    const int64_t w0 = int64_t(at.written);
    const int64_t from = int64_t(s.from), written0 = int64_t(s.written0);
    const int64_t hold = SERIAL_UNCOUNTED_HOLD;
    q.chunk = at.chunk;
    q.line_free_from_us = at.line_free_us;
    // Places past the stream's end, as far as counts go here.
    const auto place = [](size_t n) { return int64_t(std::min<size_t>(n, INT64_MAX / 4)); };
    const int64_t held_lo = place(note.held_lo), held_hi = place(note.held_hi);
    // hi below held_hi: handed(w) + k = from + w - written0 + k, k at most the chunk.
    int64_t written_to = held_hi - from + written0 - int64_t(at.chunk) - 1;
    // lo below held_lo, first through the hold: handed(w) - HOLD < held_lo.
    written_to = std::min(written_to, held_lo + hold - from + written0 - 1);
    int64_t clock_to = INT64_MAX;
    // Then through what the line cannot have carried: while it is more than the hold (the
    // line's end no nearer than the hold's line time), the hold is what is ahead.
    const int64_t hold_at = at.line_free_us - serial_line_us(hold, baud);
    if (t0 <= hold_at) {
        clock_to = hold_at;
    } else {
        // handed(w) - A(t) < held_lo, with A(t) >= (line_free - t) x baud / 10^7: the slack
        // at the check, no less than held_lo - handed + A, halved between the bytes written
        // from here and the bytes the line carries from here.
        const int64_t ahead = (at.line_free_us - t0) > 0
                                  ? (at.line_free_us - t0) * baud / SERIAL_BYTE_US_AT_1_BAUD
                                  : 0;
        const int64_t slack = held_lo - (from + w0 - written0) + ahead - 1;
        if (slack < 2)
            return RawNoteQuiet{};
        const int64_t half = std::min<int64_t>(slack / 2, int64_t(1) << 36);
        written_to = std::min(written_to, w0 + half);
        clock_to = t0 + half * SERIAL_BYTE_US_AT_1_BAUD / baud;
    }
    // The busy mark: (B - offset - 1) ms of the port's clock, less the line time of the chunk
    // and what is ahead (at most the hold; and a byte's rounding when it follows the line).
    const int64_t until_us = (note.busy_until_ms - s.offset_ms - 1) * 1000;
    const int64_t by_hold = until_us - serial_line_us(hold + int64_t(at.chunk), baud);
    if (t0 <= by_hold) {
        clock_to = std::min(clock_to, by_hold);
    } else {
        // Busy no later than max(line's end, t) / 1000 + offset + line(k + 1) + 1 ms, and each
        // byte written puts the line's end later by at most its line time and a microsecond;
        // a port found full may put it later still, which the line's end itself shows.
        const int64_t end_us = until_us - serial_line_us(int64_t(at.chunk) + 1, baud);
        const int64_t then = std::max(at.line_free_us, t0);
        if (end_us - then < 2)
            return RawNoteQuiet{};
        const int64_t half = (end_us - then) / 2;
        clock_to = std::min(clock_to, then + half);
        written_to = std::min(written_to, w0 + half / (serial_line_us(1, baud) + 1));
        q.line_free_to_us = end_us;
    }
    if (written_to < w0 || clock_to < t0)
        return RawNoteQuiet{};
    q.written_to = uint64_t(written_to);
    q.clock_to_us = clock_to;
    return q;
}
