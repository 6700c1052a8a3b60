// Streaming inflate of a PNG's image data, which may be split over many IDAT chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <zlib.h>

// Inflates the zlib stream held in `parts` (the IDAT data in file order) piece by piece into
// the caller's buffers, without first collecting the data in one block.
//
// The stream counts as good when it ends properly (checksum included) and its whole output
// fits in `capacity` bytes; output that ends before the caller has read everything it asked
// for reads as zeros, as the rest of a zeroed output buffer would.
class PngInflater {
public:
    PngInflater(std::span<const std::span<const uint8_t>> parts, uint64_t capacity);
    ~PngInflater();
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    // Fills out[0 .. n) with the next output bytes. False once the stream is broken, runs out
    // of input before its end, or passes the capacity.
    bool read(uint8_t* out, size_t n);

    // Inflates whatever the caller did not read, discarding it. True when the stream ended
    // properly within the capacity.
    bool finish();

private:
    bool feed();
    bool settle();

    z_stream zs_{};
    bool ready_ = false;
    bool ended_ = false;
    bool broken_ = false;
    std::span<const std::span<const uint8_t>> parts_;
    size_t part_ = 0;
    size_t part_pos_ = 0;
    uint64_t capacity_ = 0;
    uint64_t produced_ = 0;
};
