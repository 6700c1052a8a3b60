// A byte ring between a producer and a consumer: the simulators' input, output and key
// rings, the windowed terminal's receive ring (its reader thread fills it, the window takes
// from it) and the console terminal's display ring.
//
// A ring is safe to use from several threads: one lock guards the indexes and the count.
// A put never overwrites bytes that have not been read: when the ring is full the byte is
// dropped and counted in `dropped` (put_over is the one exception: it makes room by dropping
// the oldest byte, for a display that shows the newest). A multi-byte put is atomic with
// respect to other puts, so the bytes of one write never interleave with another
// producer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

class ByteRing {
public:
    explicit ByteRing(size_t capacity);
    ByteRing(const ByteRing&) = delete;
    ByteRing& operator=(const ByteRing&) = delete;

    // Puts one byte; false (and counted as dropped) when the ring is full.
    bool put(uint8_t b);
    // Puts one byte; when the ring is full the oldest byte goes (counted as dropped).
    void put_over(uint8_t b);
    // Puts bytes in order as one write; returns how many were stored (the rest dropped).
    size_t write(std::span<const uint8_t> bytes);
    // Puts all bytes or none: false (nothing stored, nothing counted) when they do not fit.
    bool write_all(std::span<const uint8_t> bytes);
    // The oldest byte, or -1 when the ring is empty.
    int get();
    // Takes up to out.size() bytes; returns how many.
    size_t read(std::span<uint8_t> out);
    // Takes up to n bytes onto the end of out; returns how many.
    size_t read_into(std::vector<uint8_t>& out, size_t n);
    // Drops the oldest n bytes (at most what the ring holds); returns how many went.
    size_t skip(size_t n);
    size_t count() const;
    size_t room() const;
    size_t capacity() const { return size_; }
    uint64_t dropped() const;
    // Bytes stored since the ring was made, and how many of them have left it since (taken,
    // skipped, pushed out or cleared): a producer notes stored_total() after a write and
    // knows its bytes are gone once gone_total() reaches that mark.
    uint64_t stored_total() const;
    uint64_t gone_total() const;
    void clear();

private:
    mutable std::mutex mu_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t size_;
    size_t read_ = 0, write_ = 0, count_ = 0;
    uint64_t dropped_ = 0;
    uint64_t stored_ = 0;
};
