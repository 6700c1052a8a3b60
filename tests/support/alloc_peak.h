// The largest heap block asked for while a piece of code runs, seen through the allocator
// hooks of AddressSanitizer (the test build). A bound on it shows that a reader sized nothing
// by a length that a file claims but does not hold. Without the sanitizer nothing is seen and
// the result is 0.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace alloc_peak_internal {

inline std::atomic<bool> watching{false};
inline std::atomic<size_t> largest{0};

inline void on_malloc(const volatile void*, size_t size)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

inline void on_free(const volatile void*) {}

}  // namespace alloc_peak_internal

// Runs f and returns the size of the largest single block allocated meanwhile.
template <class F> size_t alloc_largest_block(F&& f)
{
    using namespace alloc_peak_internal;
#if defined(__SANITIZE_ADDRESS__)
    [[maybe_unused]] static const int installed =
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
    largest = 0;
    watching = true;
    f();
    watching = false;
    return largest.load();
}
