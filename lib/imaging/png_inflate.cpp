#include "imaging/png_inflate.h"

#include <algorithm>
#include <cstring>

namespace {
// zlib counts in 32-bit units; feed and drain at most this much per call.
constexpr size_t STEP = size_t(1) << 30;
} // namespace

PngInflater::PngInflater(const std::vector<std::span<const uint8_t>>& parts, uint64_t capacity)
    : parts_(parts), capacity_(capacity)
{
    ready_ = inflateInit(&zs_) == Z_OK;
    broken_ = !ready_;
}

PngInflater::~PngInflater()
{
    if (ready_)
        inflateEnd(&zs_);
}

// Gives zlib the next piece of input when it has used up the last one. False when no input
// is left for now.
bool PngInflater::feed()
{
    while (zs_.avail_in == 0) {
        if (part_ >= parts_.size())
            return false;
        std::span<const uint8_t> part = parts_[part_];
        if (part_pos_ >= part.size()) {
            ++part_;
            part_pos_ = 0;
            continue;
        }
        size_t n = std::min(part.size() - part_pos_, STEP);
        zs_.next_in = const_cast<Bytef*>(part.data() + part_pos_);
        zs_.avail_in = uInt(n);
        part_pos_ += n;
    }
    return true;
}

PngInflate PngInflater::read(uint8_t* out, size_t n, size_t& at)
{
    while (at < n) {
        if (broken_)
            return PngInflate::Broken;
        if (ended_) {
            std::memset(out + at, 0, n - at);
            at = n;
            break;
        }
        uint64_t room = capacity_ - produced_;
        if (room == 0) {
            PngInflate s = settle();
            if (s != PngInflate::Done)
                return s;
            continue;
        }
        if (!feed())
            return PngInflate::Starved;
        size_t want = size_t(std::min<uint64_t>({uint64_t(n - at), room, uint64_t(STEP)}));
        uInt in_before = zs_.avail_in;
        zs_.next_out = out + at;
        zs_.avail_out = uInt(want);
        int rc = inflate(&zs_, Z_NO_FLUSH);
        size_t got = want - zs_.avail_out;
        produced_ += got;
        at += got;
        if (rc == Z_STREAM_END)
            ended_ = true;
        else if (rc == Z_BUF_ERROR && got == 0 && zs_.avail_in == in_before)
            broken_ = true; // no progress with input and room both there
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            broken_ = true;
    }
    return broken_ ? PngInflate::Broken : PngInflate::Done;
}

// With the output full, the stream may still hold its end code and checksum: let zlib take
// them without room for output. Done once the stream ended there.
PngInflate PngInflater::settle()
{
    for (;;) {
        if (!feed())
            return PngInflate::Starved;
        uint8_t none = 0;
        zs_.next_out = &none;
        zs_.avail_out = 0;
        int rc = inflate(&zs_, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            ended_ = true;
            return PngInflate::Done;
        }
        if (rc != Z_OK && !(rc == Z_BUF_ERROR && zs_.avail_in == 0)) {
            broken_ = true;
            return PngInflate::Broken;
        }
    }
}

PngInflate PngInflater::finish()
{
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
        PngInflate s = read(scratch, size_t(std::min<uint64_t>(sizeof scratch, room)), at);
        if (s != PngInflate::Done)
            return s;
    }
    return broken_ ? PngInflate::Broken : PngInflate::Done;
}
