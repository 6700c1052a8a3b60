#include "imaging/codecs/png_inflate.h"

#include <algorithm>
#include <cstring>

#include <isa-l/igzip_lib.h>

#include "imaging/codecs/png_vector.h"

namespace {

// igzip counts in 32-bit units; feed and drain at most this much per call.
constexpr size_t STEP = size_t(1) << 30;
}  // namespace

PngInflater::PngInflater(const std::vector<std::span<const uint8_t>>& parts, uint64_t capacity)
    : zs_(new inflate_state), parts_(parts), capacity_(capacity)  // set up by isal_inflate_init
{
    isal_inflate_init(zs_.get());
    zs_->crc_flag = ISAL_ZLIB;
}

PngInflater::~PngInflater() = default;

// Gives igzip the next piece of input when it has used up the last one. False when no input
// is left for now.
bool PngInflater::feed()
{
    while (zs_->avail_in == 0) {
        if (part_ >= parts_.size())
            return false;
        std::span<const uint8_t> part = parts_[part_];
        if (part_pos_ >= part.size()) {
            ++part_;
            part_pos_ = 0;
            continue;
        }
        size_t n = std::min(part.size() - part_pos_, STEP);
        zs_->next_in = const_cast<uint8_t*>(part.data() + part_pos_);
        zs_->avail_in = uint32_t(n);
        part_pos_ += n;
    }
    return true;
}

// The two header bytes, which may lie in different IDAT chunks: compression method 8 with a
// window of at most 32 KiB, the check bits right, no preset dictionary.
PngInflate PngInflater::check_header()
{
    uint8_t h[2];
    size_t got = 0;
    for (size_t i = 0; i < parts_.size() && got < 2; ++i)
        for (size_t k = 0; k < parts_[i].size() && got < 2; ++k)
            h[got++] = parts_[i][k];
    if (got < 2)
        return PngInflate::Starved;
    bool good = (h[0] & 0x0F) == 8 && (h[0] >> 4) <= 7 && (unsigned(h[0]) << 8 | h[1]) % 31 == 0 &&
                !(h[1] & 0x20);
    header_checked_ = true;
    broken_ = !good;
    return good ? PngInflate::Done : PngInflate::Broken;
}

// One call of igzip into out[at .. at + n). Starved when it can make no progress for want
// of input.
PngInflate PngInflater::step(uint8_t* out, size_t n, size_t& at)
{
    bool more = feed();
    uint32_t in_before = zs_->avail_in;
    zs_->next_out = out + at;
    zs_->avail_out = uint32_t(n);
    int rc = isal_inflate(zs_.get());
    png_vector_settle();
    size_t got = n - zs_->avail_out;
    produced_ += got;
    at += got;
    if (rc != ISAL_DECOMP_OK) {
        broken_ = true;  // a broken stream, a wrong checksum or a preset dictionary
        return PngInflate::Broken;
    }
    if (zs_->block_state == ISAL_BLOCK_FINISH) {
        ended_ = true;
        return PngInflate::Done;
    }
    if (got == 0 && zs_->avail_in == in_before) {
        if (!more || zs_->avail_in == 0)
            return PngInflate::Starved;
        broken_ = true;  // input and room both there, yet no progress
        return PngInflate::Broken;
    }
    return PngInflate::Done;
}

PngInflate PngInflater::read(uint8_t* out, size_t n, size_t& at)
{
    if (!header_checked_) {
        PngInflate s = check_header();
        if (s != PngInflate::Done)
            return s;
    }
    while (at < n) {
        if (broken_)
            return PngInflate::Broken;
        if (ended_)
            return PngInflate::Ended;
        uint64_t room = capacity_ - produced_;
        if (room == 0) {
            PngInflate s = settle();
            if (s != PngInflate::Done)
                return s;
            continue;
        }
        size_t want = size_t(std::min<uint64_t>({uint64_t(n - at), room, uint64_t(STEP)}));
        size_t before = at;
        PngInflate s = step(out, want, at);
        at = std::min(at, before + want);
        if (s != PngInflate::Done)
            return s;
    }
    return broken_ ? PngInflate::Broken : PngInflate::Done;
}

// With the output at its capacity, the stream may still hold its end code and checksum:
// let igzip take them with room for one more byte. A byte written there is output beyond
// the capacity: the stream is too long.
PngInflate PngInflater::settle()
{
    while (!ended_) {
        uint8_t spare[1];
        size_t at = 0;
        uint64_t before = produced_;
        PngInflate s = step(spare, 1, at);
        if (produced_ != before) {
            produced_ = before;
            broken_ = true;
            return PngInflate::Broken;
        }
        if (s != PngInflate::Done)
            return s;
    }
    return PngInflate::Done;
}

PngInflate PngInflater::finish()
{
    if (!header_checked_) {
        PngInflate s = check_header();
        if (s != PngInflate::Done)
            return s;
    }
    uint8_t scratch[4096];
    while (!ended_) {
        if (broken_)
            return PngInflate::Broken;
        uint64_t room = capacity_ - produced_;
        if (room == 0) {
            PngInflate s = settle();
            if (s != PngInflate::Done)
                return s;
            continue;
        }
        size_t at = 0;
        PngInflate s = step(scratch, size_t(std::min<uint64_t>(sizeof scratch, room)), at);
        if (s != PngInflate::Done)
            return s;
    }
    return broken_ ? PngInflate::Broken : PngInflate::Done;
}
