// The counting operator new of the test programs that measure memory (counted_memory.h): it
// counts the bytes held, records the peak and throws std::bad_alloc past the limit a Budget
// sets. Linked into a test program as one of its own sources.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "counted_memory.h"

namespace counted_memory {

std::atomic<size_t> held{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> limit{SIZE_MAX};

}  // namespace counted_memory

namespace {

using namespace counted_memory;
constexpr size_t HEAD = 16;  // keeps the block's size, and the alignment of new

void* counted_new(size_t n)
{
    if (held.load() + n > limit.load())
        throw std::bad_alloc();
    auto* p = static_cast<unsigned char*>(std::malloc(n + HEAD));
    if (!p)
        throw std::bad_alloc();
    *reinterpret_cast<size_t*>(p) = n;
    size_t now = held += n;
    size_t top = peak.load();
    while (now > top && !peak.compare_exchange_weak(top, now)) {
    }
    return p + HEAD;
}

void counted_delete(void* q) noexcept
{
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - HEAD;
    held -= *reinterpret_cast<size_t*>(p);
    std::free(p);
}

}  // namespace

void* operator new(size_t n)
{
    return counted_new(n);
}
void* operator new[](size_t n)
{
    return counted_new(n);
}
void operator delete(void* p) noexcept
{
    counted_delete(p);
}
void operator delete[](void* p) noexcept
{
    counted_delete(p);
}
void operator delete(void* p, size_t) noexcept
{
    counted_delete(p);
}
void operator delete[](void* p, size_t) noexcept
{
    counted_delete(p);
}
