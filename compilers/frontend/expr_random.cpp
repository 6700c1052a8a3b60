#include "frontend/expr_random.h"

#include <algorithm>

#include "platform/clock.h"

void random_seed_value(RandomState& state, uint64_t seed)
{
    state.seed = seed;
    state.last = 0;
}

void random_seed(RandomState& state)
{
    random_seed_value(state, clock_now_ms());
}

int random_next15(RandomState& state)
{
    // splitmix64 step; the top 15 bits of the mixed value.
    state.seed += 0x9E3779B97F4A7C15ULL;
    uint64_t z = state.seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<int>(z >> 49);
}

int32_t random_between(RandomState& state, int32_t lo, int32_t hi)
{
    if (lo >= hi)
        return lo;
    double span = static_cast<double>(static_cast<int64_t>(hi) - lo + 1);
    int64_t step = static_cast<int64_t>(span * random_next15(state) / 32768.0);
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(lo) + step, hi));
}

int32_t random_no_repeat(RandomState& state, int32_t a, int32_t b, int32_t spread)
{
    int64_t lo = std::min(a, b), hi = std::max(a, b);
    int64_t wlo = lo, whi = hi;
    if (spread != 0) {
        wlo = std::max<int64_t>(lo, static_cast<int64_t>(state.last) - spread);
        whi = std::min<int64_t>(hi, static_cast<int64_t>(state.last) + spread);
        if (wlo > whi) {  // the window misses the range: draw from the whole range
            wlo = lo;
            whi = hi;
        }
    }
    // Drawing inside the window directly gives every allowed value the chance it has when
    // drawing over the range and throwing away what falls outside, without the risk of a
    // window that no draw over a wide range can hit.
    int32_t value = static_cast<int32_t>(wlo);
    if (wlo < whi) {
        for (int tries = 0; tries < 1000; ++tries) {
            value = random_between(state, static_cast<int32_t>(wlo), static_cast<int32_t>(whi));
            if (value != state.last)
                break;
        }
        if (value == state.last)  // a generator that keeps giving one value
            value = static_cast<int32_t>(value == wlo ? whi : wlo);
    }
    state.last = value;
    return value;
}
