// The member's byte order: pictures, font glyphs and hardcopy replies come as rows of 8 dots
// with bit 7 leftmost ('H'), the same with bit 0 leftmost ('h'), or bands of 8 dot rows with
// one byte a column and bit 0 on top ('V'). Drawing works on 'H' rows.
#include <algorithm>

#include "engine/display/lom436/lom436_device.h"

size_t lom436_packed_bytes(char order, int width, int height)
{
    const size_t w = size_t(std::max(width, 0)), h = size_t(std::max(height, 0));
    return order == 'V' ? w * ((h + 7) / 8) : (w + 7) / 8 * h;
}

std::vector<uint8_t> lom436_unpack(char order, std::span<const uint8_t> bytes, int width,
                                   int height)
{
    const size_t row_bytes = size_t(std::max(width, 0) + 7) / 8;
    std::vector<uint8_t> rows(row_bytes * size_t(std::max(height, 0)), 0);
    if (order == 'H') {
        std::copy_n(bytes.begin(), std::min(bytes.size(), rows.size()), rows.begin());
        return rows;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t at = order == 'V' ? size_t(x) + size_t(width) * size_t(y / 8)
                                           : size_t(y) * row_bytes + size_t(x / 8);
            const int bit = order == 'V' ? y & 7 : x & 7;
            if (at < bytes.size() && (bytes[at] >> bit) & 1)
                rows[size_t(y) * row_bytes + size_t(x / 8)] |= uint8_t(0x80 >> (x & 7));
        }
    return rows;
}

std::vector<uint8_t> lom436_pack(char order, std::span<const uint8_t> rows, int width, int height)
{
    if (order == 'H')
        return {rows.begin(), rows.end()};
    const size_t row_bytes = size_t(std::max(width, 0) + 7) / 8;
    std::vector<uint8_t> out(lom436_packed_bytes(order, width, height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t from = size_t(y) * row_bytes + size_t(x / 8);
            if (from >= rows.size() || !((rows[from] >> (7 - (x & 7))) & 1))
                continue;
            if (order == 'V')
                out[size_t(x) + size_t(width) * size_t(y / 8)] |= uint8_t(1 << (y & 7));
            else
                out[from] |= uint8_t(1 << (x & 7));
        }
    return out;
}
