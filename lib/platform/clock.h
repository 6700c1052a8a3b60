// Monotonic millisecond clock and sleeping, replaceable in tests.
//
// Every wait in the suite goes through clock_sleep_ms, so a test can install a fake clock
// whose sleep merely advances time: no test really waits seconds.
#pragma once

#include <cstdint>

// Milliseconds since an arbitrary start, from the monotonic clock (or the installed fake).
uint64_t clock_now_ms();

// Sleeps (never spins) for ms milliseconds, or advances the fake clock.
void clock_sleep_ms(uint32_t ms);

// A replacement time source. now_ms and sleep_ms receive ctx.
struct ClockSource {
    uint64_t (*now_ms)(void* ctx);
    void (*sleep_ms)(void* ctx, uint32_t ms);
    void* ctx;
};

// Installs a source for the whole program; nullptr restores the real clock.
void clock_set_source(const ClockSource* source);

// A fake clock for tests: time moves only when something sleeps or the test advances it.
// Install it for the life of a scope.
class FakeClock {
public:
    explicit FakeClock(uint64_t start_ms = 1000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    void advance(uint64_t ms) { now_ += ms; }
    uint64_t now() const { return now_; }
    uint64_t slept() const { return slept_; }

private:
    uint64_t now_;
    uint64_t slept_ = 0;
    ClockSource source_;
};
