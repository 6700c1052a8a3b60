// The pace of a serial line into a module: a byte reaches the module no sooner than the line
// can have carried it at its rate (10 bits a byte).
//
// A module's UART never falls behind the line: a module thread that wakes late (a loaded
// machine) takes what the line has carried meanwhile at once, never later than the line's
// own schedule.
//
//     LinePace pace(2400);
//     ... read some bytes from the pty with their send times (PtyPair::read_noted) ...
//     pace.carry(sent);   // returns once the line has carried the last of them
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "support/pty_module.h"

// The clock a pace waits on: ms of the monotonic clock, and a sleep of so many ms. Left empty,
// the real ones.
struct LinePaceClock {
    std::function<int64_t()> now;
    std::function<void(int64_t ms)> sleep;
};

class LinePace {
public:
    explicit LinePace(int baud, LinePaceClock clock = {});

    // Bytes taken from the line, with the times they were sent at: waits until the line has
    // carried the last of them. more: the bytes the module sees waiting on the line beyond
    // them as it takes them, which were sent by then. (Bytes that another process wrote carry
    // no send time of their own, only the time they are taken: without this a module that
    // reads a stream piecemeal would start the line anew at each piece.)
    void carry(const std::vector<PtyPair::SentByte>& sent, size_t more = 0);
    // The module held the line back until now (it read nothing): nothing crossed meanwhile,
    // what waits goes from now on.
    void resume();
    // When the line has carried the last byte taken (ms of the clock; 0: none yet).
    int64_t carried_ms() const;

private:
    int64_t now() const;

    int baud_;
    LinePaceClock clock_;
    int64_t run_start_ms_ = 0;  // the line began carrying an unbroken run of bytes
    int64_t run_bytes_ = 0;     // ... of so many bytes up to now
    // The bytes seen waiting, not taken yet: so many, first seen then (oldest first).
    std::deque<std::pair<size_t, int64_t>> seen_;
    size_t seen_bytes_ = 0;
};
