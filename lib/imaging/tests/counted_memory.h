// The memory this test program holds through operator new, counted by the replacement in
// counted_memory.cpp (which also throws std::bad_alloc past the limit a Budget sets, as a
// machine that runs out of memory would).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace counted_memory {

extern std::atomic<size_t> held;
extern std::atomic<size_t> peak;
extern std::atomic<size_t> limit;

// Limits what may be held from now on to `bytes` more than now, and restarts the peak.
struct Budget {
    size_t base;
    explicit Budget(size_t bytes = SIZE_MAX / 2) : base(held.load())
    {
        peak = base;
        limit = base + bytes;
    }
    ~Budget() { limit = SIZE_MAX; }
    size_t used_at_peak() const { return peak.load() - base; }
};

constexpr size_t MiB = size_t(1) << 20;

}  // namespace counted_memory
