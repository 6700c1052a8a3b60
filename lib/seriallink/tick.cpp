// The tick clock on top of the suite's millisecond clock.
#include "seriallink/tick.h"

#include <poll.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/serial_device.h"

namespace {

// Tick arithmetic wraps like the 32-bit tick itself.
int32_t tick_add(int32_t t, int n)
{
    return static_cast<int32_t>(uint32_t(t) + uint32_t(n));
}
int32_t tick_diff(int32_t a, int32_t b)
{
    return static_cast<int32_t>(uint32_t(a) - uint32_t(b));
}

// Milliseconds from now to the start of tick t (0 when it has begun).
uint32_t ms_until(int32_t t)
{
    uint64_t now = clock_now_ms();
    int32_t d = tick_diff(t, static_cast<int32_t>(now / TICK_MS));
    if (d <= 0)
        return 0;
    return uint32_t(d) * TICK_MS - uint32_t(now % TICK_MS);
}

}  // namespace

int32_t tick_now()
{
    return static_cast<int32_t>(clock_now_ms() / TICK_MS);
}

int32_t tick_deadline(int n)
{
    return tick_add(tick_now(), n > 0 ? n : 0);
}

bool tick_passed(int32_t deadline)
{
    return tick_diff(tick_now(), deadline) >= 0;
}

int32_t tick_first(int32_t a, int32_t b)
{
    return tick_diff(a, b) <= 0 ? a : b;
}

void tick_wait(int n)
{
    int32_t end = tick_add(tick_add(tick_now(), n > 0 ? n : 0), 1);
    while (!tick_passed(end))
        clock_sleep_ms(ms_until(end) ? ms_until(end) : 1);
}

void tick_sleep_to_next()
{
    uint32_t ms = ms_until(tick_add(tick_now(), 1));
    clock_sleep_ms(ms ? ms : 1);
}

void tick_wait_input(SerialDevice& dev, int32_t deadline)
{
    int32_t next = tick_add(tick_now(), 1);
    if (tick_diff(next, deadline) > 0)
        next = deadline;
    if (ms_until(next) == 0)
        return;
    // A first look of 1 ms tells a fake clock (it has not moved) from the real one.
    uint64_t before = clock_now_ms();
    if (serial_wait_input(dev, 1))
        return;
    if (clock_now_ms() == before) {
        clock_sleep_ms(ms_until(next));
        return;
    }
    if (uint32_t ms = ms_until(next))
        serial_wait_input(dev, int(ms));
}

void tick_wait_input_or(SerialDevice& dev, int32_t deadline, int fd)
{
    if (fd < 0 || dev.fd < 0 || ms_until(deadline) == 0) {
        tick_wait_input(dev, deadline);
        return;
    }
    pollfd p[2] = {{dev.fd, POLLIN, 0}, {fd, POLLIN, 0}};
    // A first look of 1 ms: input ends the wait; a readable fd, or a fake clock (it has not
    // moved), leaves it to the tick-wise wait.
    uint64_t before = clock_now_ms();
    int r = poll(p, 2, 1);
    if (r > 0 && p[0].revents != 0)
        return;
    if ((r > 0 && p[1].revents != 0) || clock_now_ms() == before) {
        tick_wait_input(dev, deadline);
        return;
    }
    while (uint32_t ms = ms_until(deadline)) {
        r = poll(p, 2, int(ms));
        if (r >= 0 || errno != EINTR)
            return;
    }
}
