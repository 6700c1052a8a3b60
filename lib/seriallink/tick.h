// The tick clock: 10 ms units of the suite's millisecond clock, in which every time-out of
// the serial link is counted.
//
// A time-out of n ticks means "until the tick value has changed n times", that is between
// n - 1 and n ticks of real time from the call. Waits sleep (through clock_sleep_ms, so a
// FakeClock makes them instant) or wait in poll(); nothing spins.
#pragma once

#include <cstdint>

struct SerialDevice;

constexpr int TICK_MS = 10;

// The current tick: the millisecond clock divided by 10.
int32_t tick_now();

// Returns after the tick has changed n + 1 times (between n and n + 1 ticks).
void tick_wait(int n);

// The tick at which a wait of n tick changes that starts now ends.
int32_t tick_deadline(int n);

// True once the tick has reached the deadline.
bool tick_passed(int32_t deadline);
// Whichever of the two ticks comes first.
int32_t tick_first(int32_t a, int32_t b);

// Sleeps until the next tick change (or the deadline, whichever comes first).
void tick_sleep_to_next();

// Waits for input on dev or for the tick to change, whichever comes first, never past the
// deadline. Under a fake clock, where real time does not move the ticks, the device is
// looked at once and the clock is advanced to the next tick instead.
void tick_wait_input(SerialDevice& dev, int32_t deadline);

// Waits for input on dev, for fd to become readable, or for the deadline, whichever comes
// first. While fd is readable already (and without one) it waits as tick_wait_input, so a
// caller that looks at what fd tells once a tick never spins.
void tick_wait_input_or(SerialDevice& dev, int32_t deadline, int fd);
