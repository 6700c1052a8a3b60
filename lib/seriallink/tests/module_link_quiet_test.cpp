// Where a raw send's checks of its line's note can change nothing: whatever the line, the clock
// and the writes do within the bounds a check promised (a port found full among them), a later
// check finds the module at a place the note's fill holds for and a busy time the note covers.
#include <gtest/gtest.h>

#include <random>

#include "module_link_internal.h"
#include "platform/serial_device.h"

namespace {

int64_t line_us(int64_t n, int baud)
{
    return (n * 10'000'000 + baud - 1) / baud;
}

TEST(RawNoteQuiet, ALaterCheckItHoldsChangesNothing)
{
    std::mt19937_64 random(11);
    const auto any = [&](int64_t lo, int64_t hi) {
        return lo + int64_t(random() % uint64_t(hi - lo + 1));
    };
    constexpr int BAUDS[] = {1200, 9600, 115200, 921600};
    constexpr size_t CHUNKS[] = {1, 3, 8, 255};
    long held = 0, checks = 0;
    for (int round = 0; round < 4000; ++round) {
        const int baud = BAUDS[random() % 4];
        RawNoteSend send{.from = size_t(any(0, 1000)),
                         .written0 = uint64_t(any(0, 1000000)),
                         .baud = baud,
                         .offset_ms = any(-1000000, 1000000)};
        send.size = send.from + size_t(any(1000, 400000));
        const size_t chunk = CHUNKS[random() % 4];
        // The check: what went, the clock, where the line's end is.
        uint64_t written = send.written0 + uint64_t(any(0, int64_t(send.size - send.from) / 2));
        int64_t clock = any(1000000, 100000000);
        int64_t line_free = clock + any(-1000000, line_us(2 * SERIAL_UNCOUNTED_HOLD, baud));
        size_t sent = send.from + size_t(written - send.written0);
        RawNoteAt at{
            .written = written, .clock_us = clock, .line_free_us = line_free, .chunk = chunk};
        const RawNoteCheck first =
            raw_note_check(send, sent, at, serial_line_ahead(line_free, clock, baud));
        const size_t lo = first.lo;
        // The note after it: where its fill holds, how long it says the line is busy.
        // (Past the stream's end where nothing more is to come.)
        const RawNoteHeld note{.held_lo = random() % 8 ? lo + size_t(any(1, 40000)) : SIZE_MAX,
                               .held_hi =
                                   random() % 8 ? first.hi + size_t(any(1, 40000)) : SIZE_MAX,
                               .busy_until_ms = first.busy_ms + any(-500, 3000)};
        const RawNoteQuiet quiet = raw_note_quiet(send, at, lo, note);
        // Writes and time as a send may go on: each check it holds changes nothing.
        for (int step = 0; step < 60 && written + chunk <= send.written0 + send.size - send.from;
             ++step) {
            clock += any(0, random() % 4 ? line_us(int64_t(chunk), baud) : 200000);
            at = {.written = written,
                  .clock_us = clock,
                  .line_free_us = line_free,
                  .chunk = size_t(any(1, int64_t(chunk)))};
            ++checks;
            if (quiet.holds(at)) {
                ++held;
                const RawNoteCheck c =
                    raw_note_check(send, sent, at, serial_line_ahead(line_free, clock, baud));
                ASSERT_LT(std::max(lo, c.lo), note.held_lo) << "round " << round;
                ASSERT_LT(c.hi, note.held_hi) << "round " << round;
                ASSERT_LE(c.busy_ms, note.busy_until_ms) << "round " << round;
            }
            // The chunk goes, as the port notes it: now and then it finds the port full first
            // (its far end held the line back).
            if (random() % 16 == 0)
                line_free = serial_line_full(line_free, clock, baud);
            line_free = std::max(line_free, clock) + line_us(int64_t(at.chunk), baud);
            written += at.chunk;
            sent += at.chunk;
        }
    }
    // Not a promise of nothing: most checks of a steady send are skipped.
    EXPECT_GT(held, checks / 4);
}

}  // namespace
