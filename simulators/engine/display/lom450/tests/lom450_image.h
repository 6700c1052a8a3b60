// Pieces of LOM450-E and LOM450K-E memory images and command parameters for tests: 24-bit
// pointers, "FH7" font records of one glyph width, and rectangles and points of 16-bit words.
#pragma once

#include <cstdint>
#include <functional>

#include "sim_harness.h"

namespace lom450_test {

inline Bytes pt(int x, int y)
{
    return {uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
}

inline Bytes rect(int x1, int y1, int x2, int y2)
{
    return cat({pt(x1, y1), pt(x2, y2)});
}

inline void put_bytes(SimModule& m, uint32_t at, const Bytes& b)
{
    std::copy(b.begin(), b.end(), m.flash.bytes.begin() + at);
}

inline void put24(SimModule& m, uint32_t at, uint32_t v)
{
    put_bytes(m, at, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)});
}

// An "FH7" font record with glyphs for codes first.. of `width` x `height` pixels; glyph i's
// byte k is glyph(i, k).
inline Bytes fh7_font(int first, int count, int width, int height,
                      const std::function<uint8_t(int, int)>& glyph)
{
    const int bytes = (width + 7) / 8 * height;
    const int data = 16 + 3 * count;
    Bytes f(size_t(data + count * bytes), 0);
    const Bytes head = {'F',
                        'H',
                        '7',
                        1,
                        uint8_t(first),
                        uint8_t(first + count - 1),
                        24,
                        uint8_t(height),
                        uint8_t(data),
                        uint8_t(data >> 8)};
    std::copy(head.begin(), head.end(), f.begin());
    for (int i = 0; i < count; ++i) {
        const int offset = i * bytes;
        f[size_t(16 + 3 * i)] = uint8_t(width);
        f[size_t(17 + 3 * i)] = uint8_t(offset);
        f[size_t(18 + 3 * i)] = uint8_t(offset >> 8);
        for (int k = 0; k < bytes; ++k)
            f[size_t(data + offset + k)] = glyph(i, k);
    }
    return f;
}

}  // namespace lom450_test
