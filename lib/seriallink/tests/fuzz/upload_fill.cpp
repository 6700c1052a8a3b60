// Reads arbitrary bytes as a cut upload stream: its first four bytes choose the stretch of
// cuts (two 16-bit positions, low byte first), the rest is the stream. What must always hold:
// no read past the stream, the fill of a stretch is no more than the fill of a stretch around
// it or of any cut at all, and it stays within the stream, a command's parameters and a
// command's numbers; a sender reading as it goes gets what each stretch read alone gives (also
// behind where it got to, and as far on as it says its answer holds); the end of the command a
// cut is in is a place where nothing is waited for.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "seriallink/upload_fill.h"

namespace {

bool within(const UploadFill& a, const UploadFill& b)
{
    return a.bytes <= b.bytes && a.numbers <= b.numbers && (!a.ends_number || b.ends_number) &&
           a.lead <= b.lead;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t lo = size_t(data[0] | data[1] << 8), hi = size_t(data[2] | data[3] << 8);
    const std::span<const uint8_t> stream(data + 4, size - 4);
    const UploadFill fill = upload_fill_for(stream, lo, hi);
    const UploadFill wider = upload_fill_for(stream, lo > 0 ? lo - 1 : 0, hi + 1);
    const UploadFill most = upload_fill_most(stream);
    if (!within(fill, wider) || !within(wider, most))
        std::abort();
    if (most.bytes > stream.size() + 3 + UPLOAD_UNKNOWN_PARAMS || most.numbers > 255)
        std::abort();
    if (upload_fill_bytes(fill, 9600).size() != fill.size())
        std::abort();
    // A window moving on in steps (at most 33 of them) gives each stretch's own fill, and where
    // it says that answer holds for stretches further on, it does.
    const size_t width = std::min(lo, hi);
    const size_t step = std::max({std::max(lo, hi) % 64, stream.size() / 32, size_t(1)});
    UploadWindow window(stream);
    for (size_t top = 0; top <= stream.size(); top += step) {
        const size_t bottom = top > width ? top - width : 0;
        const UploadFill f = window.fill(bottom, top);
        if (!(f == upload_fill_for(stream, bottom, top)))
            std::abort();
        const size_t held_lo = window.held_lo(), held_hi = window.held_hi();
        if (held_lo <= bottom || held_hi <= top)
            std::abort();
        const size_t hi2 = std::min(held_hi - 1, stream.size());
        const size_t lo2 = std::min({held_lo - 1, hi2, std::max(bottom, (bottom + hi2) / 2)});
        if (hi2 >= top && !(upload_fill_for(stream, lo2, hi2) == f))
            std::abort();
    }
    // Asked behind where it got to, it answers as a reading of its own does.
    const size_t a = std::min(lo, hi), z = std::max(lo, hi);
    if (!(window.fill(a, z) == upload_fill_for(stream, a, z)) ||
        !(window.fill_at(a) == UploadReader(stream).fill_at(a)))
        std::abort();
    // The end of the command a cut is in lies at or after it, within the stream, and a module
    // there waits for nothing.
    const size_t end = UploadReader(stream).command_end(lo);
    if (end < std::min(lo, stream.size()) || end > stream.size() ||
        (end < stream.size() && !upload_fill_for(stream, end, end).empty()))
        std::abort();
    return 0;
}
