// The largest heap block asked for while a piece of code runs, how many blocks of at least a
// size it asked for, and in which order it released them, seen through the allocator hooks of
// AddressSanitizer (the test build). A bound on the first shows that a reader sized nothing by
// a length that a file claims but does not hold; a bound on the second that a loop reuses its
// buffers instead of asking for new ones each time round; the third, that many blocks made
// one after another are released in that order, not the other way round. Without the
// sanitizer nothing is seen and the results are 0.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace alloc_peak_internal {

inline std::atomic<bool> watching{false};
inline std::atomic<size_t> largest{0};
inline std::atomic<size_t> counted_from{0};
inline std::atomic<size_t> counted{0};

// The blocks counted, by the order they were made (the hooks must not allocate), and how often
// a release took a block made before the one released just before it.
constexpr size_t MADE_MOST = 16384;
inline const volatile void* made[MADE_MOST];
inline size_t made_count = 0;
inline size_t last_released = 0;
inline size_t released_back = 0;

inline void on_malloc(const volatile void* p, size_t size)
{
    if (!watching.load(std::memory_order_relaxed))
        return;
    if (size >= counted_from.load(std::memory_order_relaxed)) {
        counted.fetch_add(1, std::memory_order_relaxed);
        if (made_count < MADE_MOST)
            made[made_count++] = p;
    }
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

inline void on_free(const volatile void* p)
{
    if (!watching.load(std::memory_order_relaxed) || !p)
        return;
    for (size_t i = made_count; i-- > 0;)
        if (made[i] == p) {
            made[i] = nullptr;
            if (i < last_released)
                ++released_back;
            last_released = i;
            return;
        }
}

// Installs the hooks once for the whole program (each installation adds another call of them
// to every allocation).
inline void install()
{
#if defined(__SANITIZE_ADDRESS__)
    [[maybe_unused]] static const int installed =
        __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
#endif
}

template <class F> void watch(size_t count_from, F&& f)
{
    install();
    largest = 0;
    counted = 0;
    counted_from = count_from;
    made_count = last_released = released_back = 0;
    watching = true;
    f();
    watching = false;
}

}  // namespace alloc_peak_internal

// Runs f and returns the size of the largest single block allocated meanwhile.
template <class F> size_t alloc_largest_block(F&& f)
{
    alloc_peak_internal::watch(SIZE_MAX, f);
    return alloc_peak_internal::largest.load();
}

// Runs f and returns how many blocks of at least `size` bytes it allocated.

template <class F> size_t alloc_blocks_of_at_least(size_t size, F&& f)
{
    alloc_peak_internal::watch(size, f);
    return alloc_peak_internal::counted.load();
}

// Runs f and returns how often, among the blocks of at least `size` bytes that it allocated and
// released, a block was released after one made later than it: about the number of blocks
// when they are released the other way round from their making, few when in that order.
template <class F> size_t alloc_releases_backwards(size_t size, F&& f)
{
    alloc_peak_internal::watch(size, f);
    return alloc_peak_internal::released_back;
}
