/*
 * Serves time and sleep from an installed source, or from the system's monotonic clock when none
 * is set. A FakeClock installs itself when built and sets the pointer to null when destroyed, so
 * an earlier source does not come back.
 */
#include "platform/clock.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

std::atomic<const ClockSource*> g_source{nullptr};

uint64_t real_now_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

void real_sleep_ms(uint32_t ms)
{
    timespec req{time_t(ms / 1000u), long(ms % 1000u) * 1000000L};
    // An interrupted nanosleep leaves the remaining time in req, so the retry sleeps only that.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

}  // namespace

uint64_t clock_now_ms()
{
    const ClockSource* s = g_source.load(std::memory_order_acquire);
    return s ? s->now_ms(s->ctx) : real_now_ms();
}

void clock_sleep_ms(uint32_t ms)
{
    const ClockSource* s = g_source.load(std::memory_order_acquire);
    if (s)
        s->sleep_ms(s->ctx, ms);
    else
        real_sleep_ms(ms);
}

void clock_set_source(const ClockSource* source)
{
    // Just the pointer is kept, so the source must outlive its use.
    g_source.store(source, std::memory_order_release);
}

FakeClock::FakeClock(uint64_t start_ms) : now_(start_ms)
{
    source_.now_ms = [](void* ctx) { return static_cast<FakeClock*>(ctx)->now_; };
    source_.sleep_ms = [](void* ctx, uint32_t ms) {
        auto* self = static_cast<FakeClock*>(ctx);
        self->now_ += ms;
        self->slept_ += ms;
    };
    source_.ctx = this;
    clock_set_source(&source_);
}

FakeClock::~FakeClock()
{
    clock_set_source(nullptr);
}
