// The byte vector that holds a picture block.
//
// Its allocator differs from std::allocator in one thing: an element made without a value
// (resize(n), a vector of n) is default-initialised, which for bytes means left unset. A
// decoder that writes every byte of a large picture thus does not pay for clearing it first.
// Every other growth gives its value: resize(n, 0), assign(n, 0), insert(pos, n, 0).
//
// The standard library copies element by element for any allocator but its own; DibBlock
// copies whole blocks with memcpy instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <typename T> struct DibBlockAllocator {
    using value_type = T;

    DibBlockAllocator() noexcept = default;
    template <typename U> DibBlockAllocator(const DibBlockAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }

    // Without arguments: default-initialisation (no value for trivial types).
    template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args> void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }

    template <typename U> bool operator==(const DibBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};

class DibBlock : public std::vector<uint8_t, DibBlockAllocator<uint8_t>> {
public:
    using Base = std::vector<uint8_t, DibBlockAllocator<uint8_t>>;
    using Base::Base;

    DibBlock() = default;
    DibBlock(const DibBlock& other) : Base() { copy_from(other); }
    DibBlock(DibBlock&&) noexcept = default;
    DibBlock& operator=(const DibBlock& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    DibBlock& operator=(DibBlock&&) noexcept = default;
    ~DibBlock() = default;

private:
    void copy_from(const Base& other)
    {
        if (capacity() >= other.size()) {
            resize(other.size());
        } else {
            Base fresh;
            fresh.resize(other.size());
            swap(fresh);
        }
        if (!other.empty())
            std::memcpy(data(), other.data(), other.size());
    }
};
