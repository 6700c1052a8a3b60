/*
 * Codes one picture row into run and literal packets, and decodes such packets back into a row.
 * The encoder scans from the left, comparing whole units, and appends to the caller's vector. The
 * decoder works from a position that the caller carries from row to row, and tests both source and
 * row before it copies a packet. No packet crosses a row, so a row is coded without its
 * neighbours.
 */
#include "imaging/formats/imgblock_rle.h"

#include <algorithm>
#include <cstring>

namespace {

bool unit_equal(const uint8_t* row, size_t a, size_t b, size_t unit)
{
    return std::memcmp(row + a * unit, row + b * unit, unit) == 0;
}

}  // namespace

size_t imgblock_rle_row(const uint8_t* row, size_t units, size_t unit, std::vector<uint8_t>& out)
{
    const size_t start = out.size();
    size_t i = 0;
    while (i < units) {
        size_t j = i + 1;
        if (j < units && unit_equal(row, i, j, unit)) {
            while (j < units && unit_equal(row, i, j, unit))
                ++j;
            // A run of 300 units becomes packets of 128, 128 and 44, with control bytes 0xFF, 0xFF
            // and 0xAB.
            for (size_t left = j - i; left > 0;) {
                const size_t k = std::min<size_t>(left, 128);
                out.push_back(uint8_t(0x80 | (k - 1)));
                out.insert(out.end(), row + i * unit, row + (i + 1) * unit);
                left -= k;
            }
        } else {
            // For units A B C C the literal ends before the first C, leaving the pair to the next
            // round as a run. The row's last unit has no successor and joins the literal.
            while (j < units && !(j + 1 < units && unit_equal(row, j, j + 1, unit)))
                ++j;
            for (size_t at = i; at < j;) {
                const size_t k = std::min<size_t>(j - at, 128);
                out.push_back(uint8_t(k - 1));
                out.insert(out.end(), row + at * unit, row + (at + k) * unit);
                at += k;
            }
        }
        i = j;
    }
    return out.size() - start;
}

bool imgblock_rle_decode_row(std::span<const uint8_t> src, size_t& pos, uint8_t* row, size_t bytes,
                             size_t unit)
{
    size_t filled = 0;
    while (filled < bytes) {
        if (pos >= src.size())
            return false;
        const uint8_t c = src[pos++];
        const size_t n = size_t(c & 0x7F) + 1;
        // Tested before the packet is written: with unit 2 the byte 0x83 asks for 8 bytes of row.
        // On failure the row may be partly filled and pos already moved.
        if (filled + n * unit > bytes)
            return false;
        if (c & 0x80) {
            if (src.size() - pos < unit)
                return false;
            uint8_t* to = row + filled;
            const uint8_t* v = src.data() + pos;
            if (unit == 1) {
                std::memset(to, v[0], n);
            } else if (unit == 2) {
                for (size_t k = 0; k < n; ++k, to += 2) {
                    to[0] = v[0];
                    to[1] = v[1];
                }
            } else {
                for (size_t k = 0; k < n; ++k, to += 3) {
                    to[0] = v[0];
                    to[1] = v[1];
                    to[2] = v[2];
                }
            }
            pos += unit;
        } else {
            if (src.size() - pos < n * unit)
                return false;
            std::memcpy(row + filled, src.data() + pos, n * unit);
            pos += n * unit;
        }
        filled += n * unit;
    }
    return true;
}
