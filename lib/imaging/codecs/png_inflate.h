// Streaming inflate of a PNG's image data, which may be split over many IDAT chunks and may
// grow while it is read (more IDAT chunks can follow an IEND that came too early).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct inflate_state;

// How far a read got.
enum class PngInflate {
    Done,     // the request is complete
    Starved,  // the data collected so far ran out before the stream's end; more may follow
    Broken,   // the stream is broken, or its output passes the capacity
    Ended,    // the stream ended before the request was complete (the data are cut short)
};

// Inflates the zlib stream held in `parts` (the IDAT data in file order) piece by piece into
// the caller's buffers, without first collecting the data in one block. `parts` may grow
// between calls; the inflater picks up where it stopped. The work is done by ISA-L's igzip,
// which inflates standard zlib streams several times faster than zlib itself; the stream is
// held to zlib's rules (a valid two-byte header without a preset dictionary, the Adler-32
// checksum at the end).
//
// The stream counts as good when it ends properly (checksum included) and its whole output
// fits in `capacity` bytes; a read that asks for more than the stream holds ends with Ended.
class PngInflater {
public:
    PngInflater(const std::vector<std::span<const uint8_t>>& parts, uint64_t capacity);
    ~PngInflater();
    PngInflater(const PngInflater&) = delete;
    PngInflater& operator=(const PngInflater&) = delete;

    // Fills out[at .. n) with the next output bytes, advancing `at`. A Starved read keeps what
    // it got: call again with the same `at` once more data were collected. Ended: the stream
    // ended properly before out was full.
    PngInflate read(uint8_t* out, size_t n, size_t& at);

    // Inflates whatever the caller did not read, discarding it. Done when the stream ended
    // properly within the capacity.
    PngInflate finish();

    // Bytes inflated so far: the work done, bounded by the capacity.
    uint64_t produced() const { return produced_; }

private:
    bool feed();
    PngInflate check_header();
    PngInflate step(uint8_t* out, size_t n, size_t& at);
    PngInflate settle();

    std::unique_ptr<inflate_state> zs_;
    bool header_checked_ = false;
    bool ended_ = false;
    bool broken_ = false;
    const std::vector<std::span<const uint8_t>>& parts_;
    size_t part_ = 0;
    size_t part_pos_ = 0;
    uint64_t capacity_ = 0;
    uint64_t produced_ = 0;
};
