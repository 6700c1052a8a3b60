// A byte buffer of a fixed size whose bytes read 0xFF (erased flash) until written.
//
// Only the front part that was written or read so far is held in memory; the rest is known
// to be 0xFF without being stored. A compile of a module with megabytes of data flash so
// pays for the bytes its source fills, not for the whole memory.
//
// view() holds just the bytes it returns; data(), begin(), end() and the vector conversion
// hold the whole buffer (for small images and for tests that look at all of it).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class FlashBytes {
public:
    using value_type = uint8_t;
    using size_type = size_t;
    using iterator = uint8_t*;
    using const_iterator = const uint8_t*;

    static constexpr uint8_t ERASED = 0xFF;

    FlashBytes() = default;
    explicit FlashBytes(size_t size) : size_(size) {}

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Bytes held in memory (the front part; everything behind it reads 0xFF).
    size_t held() const { return held_.size(); }

    // The bytes from .. from+count-1, cut at the end of the buffer.
    std::span<uint8_t> view(size_t from, size_t count)
    {
        if (from >= size_)
            return {};
        const size_t n = std::min(count, size_ - from);
        hold(from + n);
        return std::span<uint8_t>(held_.data() + from, n);
    }
    std::span<const uint8_t> view(size_t from, size_t count) const
    {
        if (from >= size_)
            return {};
        const size_t n = std::min(count, size_ - from);
        hold(from + n);
        return std::span<const uint8_t>(held_.data() + from, n);
    }

    uint8_t& operator[](size_t i)
    {
        hold(i + 1);
        return held_[i];
    }
    uint8_t operator[](size_t i) const { return i < held_.size() ? held_[i] : ERASED; }

    uint8_t* data() { return view(0, size_).data(); }
    const uint8_t* data() const { return view(0, size_).data(); }
    uint8_t* begin() { return data(); }
    uint8_t* end() { return data() + size_; }
    const uint8_t* begin() const { return data(); }
    const uint8_t* end() const { return data() + size_; }
    operator const std::vector<uint8_t>&() const
    {
        hold(size_);
        return held_;
    }

    // count bytes of value.
    void assign(size_t count, uint8_t value)
    {
        held_.clear();
        size_ = count;
        if (value != ERASED)
            held_.assign(count, value);
    }
    // A new size; bytes added at the end read value.
    void resize(size_t count, uint8_t value = ERASED)
    {
        if (count > size_ && value != ERASED) {
            hold(size_);
            held_.resize(count, value);
        } else if (count < held_.size()) {
            held_.resize(count);
        }
        size_ = count;
    }

    friend bool operator==(const FlashBytes& a, const std::vector<uint8_t>& b)
    {
        return a.size() == b.size() && std::equal(b.begin(), b.end(), a.begin());
    }

private:
    // Holds at least the first n bytes (at most the whole buffer); grows in steps, so that
    // appends of a few bytes at a time do not each grow it.
    void hold(size_t n) const
    {
        if (n <= held_.size())
            return;
        const size_t step = std::max<size_t>(held_.size() / 2, 4096);
        held_.resize(std::min(std::max(n, held_.size() + step), size_), ERASED);
    }

    // Logically constant: holding more bytes changes no byte's value.
    mutable std::vector<uint8_t> held_;
    size_t size_ = 0;
};
