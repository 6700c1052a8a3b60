// Byte rings between the host side and the firmware thread: the input ring (bytes for the
// interpreter), the output ring (bytes for the host) and the key ring (keys typed for a
// registered terminal).
//
// A ring is safe to use from several threads: one lock guards the indexes and the count.
// A put never overwrites bytes that have not been read: when the ring is full the byte is
// dropped and counted in `dropped`. A multi-byte put is atomic with respect to other puts,
// so the bytes of one write never interleave with another producer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

constexpr size_t RING_BYTES = 80000;  // input and output rings
constexpr size_t KEY_RING_BYTES = 64;

class ByteRing {
public:
    explicit ByteRing(size_t capacity = RING_BYTES);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    // Puts one byte; false (and counted as dropped) when the ring is full.
    bool put(uint8_t b);
    // Puts bytes in order as one write; returns how many were stored (the rest dropped).
    size_t write(std::span<const uint8_t> bytes);
    // Puts all bytes or none: false (nothing stored, nothing counted) when they do not fit.
    bool write_all(std::span<const uint8_t> bytes);
    // The oldest byte, or -1 when the ring is empty.
    int get();
    // Takes up to out.size() bytes; returns how many.
    size_t read(std::span<uint8_t> out);
    size_t count() const;
    size_t room() const;
    size_t capacity() const { return buf_.size(); }
    uint64_t dropped() const;
    void clear();

private:
    mutable std::mutex mu_;
    std::vector<uint8_t> buf_;
    size_t read_ = 0, write_ = 0, count_ = 0;
    uint64_t dropped_ = 0;
};
