// A table of a fixed number of entries that all read one value (the unused slot) until set.
//
// The entries are kept in blocks of 256 (one page of macro or resource numbers), made when an
// entry of the block is first written: a directory of tens of thousands of slots of which a
// source uses a few costs a few blocks, not the whole directory.
//
// Reading (const operator[], iteration) never makes a block; the non-const operator[] does,
// as a write is what it is there for.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

template <class T> class FlashTable {
public:
    static constexpr size_t BLOCK = 256;

    FlashTable() = default;
    explicit FlashTable(size_t count, const T& unused = T()) { assign(count, unused); }
    FlashTable(const FlashTable& other) { *this = other; }
    FlashTable& operator=(const FlashTable& other)
    {
        if (this == &other)
            return *this;
        size_ = other.size_;
        unused_ = other.unused_;
        blocks_.clear();
        blocks_.resize(other.blocks_.size());
        for (size_t b = 0; b < blocks_.size(); ++b)
            if (other.blocks_[b])
                blocks_[b] = std::make_unique<Block>(*other.blocks_[b]);
        return *this;
    }
    FlashTable(FlashTable&&) noexcept = default;
    FlashTable& operator=(FlashTable&&) noexcept = default;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The value of every entry not set.
    const T& unused() const { return unused_; }

    // False when no entry of from .. from+count-1 was ever written: they all read unused().
    bool written(size_t from, size_t count) const
    {
        const size_t end = std::min(from + count, size_);
        for (size_t b = from / BLOCK; from < end && b <= (end - 1) / BLOCK; ++b)
            if (b < blocks_.size() && blocks_[b])
                return true;
        return false;
    }

    const T& operator[](size_t i) const
    {
        const size_t b = i / BLOCK;
        return b < blocks_.size() && blocks_[b] ? (*blocks_[b])[i % BLOCK] : unused_;
    }
    T& operator[](size_t i)
    {
        std::unique_ptr<Block>& block = blocks_[i / BLOCK];
        if (!block) {
            block = std::make_unique<Block>();
            block->fill(unused_);
        }
        return (*block)[i % BLOCK];
    }

    // count entries, every one reading value.
    void assign(size_t count, const T& value)
    {
        size_ = count;
        unused_ = value;
        blocks_.clear();
        blocks_.resize((count + BLOCK - 1) / BLOCK);
    }
    // A new number of entries; added ones read the unused value (value becomes it while no
    // entry is set).
    void resize(size_t count, const T& value = T())
    {
        if (std::all_of(blocks_.begin(), blocks_.end(), [](const auto& b) { return !b; }))
            unused_ = value;
        if (count < size_ && count % BLOCK != 0 && count / BLOCK < blocks_.size() &&
            blocks_[count / BLOCK])
            std::fill(blocks_[count / BLOCK]->begin() + ptrdiff_t(count % BLOCK),
                      blocks_[count / BLOCK]->end(), unused_);
        size_ = count;
        blocks_.resize((count + BLOCK - 1) / BLOCK);
    }

    class const_iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = const T&;
        using pointer = const T*;
        using iterator_category = std::forward_iterator_tag;
        const_iterator() = default;
        const_iterator(const FlashTable* table, size_t i) : table_(table), i_(i) {}
        const T& operator*() const { return (*table_)[i_]; }
        const T* operator->() const { return &(*table_)[i_]; }
        const_iterator& operator++()
        {
            ++i_;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return i_ == other.i_; }

    private:
        const FlashTable* table_ = nullptr;
        size_t i_ = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }

    friend bool operator==(const FlashTable& a, const std::vector<T>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < b.size(); ++i)
            if (!(a[i] == b[i]))
                return false;
        return true;
    }

private:
    using Block = std::array<T, BLOCK>;
    size_t size_ = 0;
    T unused_{};
    std::vector<std::unique_ptr<Block>> blocks_;
};
