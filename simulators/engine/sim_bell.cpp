#include "engine/sim_bell.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "engine/sim_link.h"
#include "engine/sim_module.h"

// A want is set by the link before it looks at what it wants; a ring first changes what is
// wanted, then takes the want. The rings' locks and the atomics' order make sure that one of
// them sees the other: the link does not sleep, or it is rung.

SimBell::~SimBell()
{
    if (const int f = fd.load(); f >= 0)
        close(f);
}

int sim_bell_open(SimBell& b)
{
    if (b.fd < 0)
        b.fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return b.fd;
}

void sim_bell_ring(SimBell& b)
{
    const int f = b.fd.load();
    if (f < 0)
        return;
    const uint64_t one = 1;
    const ssize_t n = write(f, &one, sizeof one);  // refused only after 2^64 - 1 rings
    (void)n;
}

void sim_bell_take(SimBell& b)
{
    const int f = b.fd.load();
    if (f < 0)
        return;
    uint64_t rings = 0;
    const ssize_t n = read(f, &rings, sizeof rings);  // nothing rung: EAGAIN
    (void)n;
}

void sim_bell_disarm(SimBell& b)
{
    b.want_output = false;
    b.want_room_below = 0;
    b.want_release = false;
}

void sim_bell_output(SimModule& m)
{
    SimBell& b = m.bell;
    if (b.want_output.load(std::memory_order_relaxed) && b.want_output.exchange(false))
        sim_bell_ring(b);
}

void sim_bell_input_taken(SimModule& m)
{
    SimBell& b = m.bell;
    const size_t mark = b.want_room_below.load(std::memory_order_relaxed);
    if (mark != 0 && m.input.count() < mark && b.want_room_below.exchange(0) != 0)
        sim_bell_ring(b);
}

void sim_bell_release(SimModule& m)
{
    SimBell& b = m.bell;
    if (b.want_release.load() && !sim_feed_holds_input(m) && b.want_release.exchange(false))
        sim_bell_ring(b);
}
