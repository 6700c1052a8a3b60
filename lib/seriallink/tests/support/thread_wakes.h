// How often the calling thread has gone to sleep and woken again (its voluntary context
// switches): a wait that ticks wakes many times, one that sleeps its time through once or twice,
// however a loaded machine stretches the time itself.
#pragma once

#include <sys/resource.h>

inline long thread_wakes()
{
    rusage r{};
    getrusage(RUSAGE_THREAD, &r);
    return r.ru_nvcsw;
}
