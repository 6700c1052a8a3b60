/*
 * Reduces a 24-bit picture to 1, 4, 8 or 16 bits per pixel by error diffusion: each pixel takes a
 * colour the target can show, and part or all of the colour error moves on to pixels not yet
 * handled. The work runs on copies of two rows, so the source stays unchanged. Palette targets
 * find their colour through a small cache in front of the palette search, while 16-bit targets
 * pack the colour directly. Every refusal returns 0 before the target is written.
 */
#include <cstring>
#include <new>
#include <vector>

#include "palette.h"

namespace {

// Remembers the nearest table entry of recently seen colours; the search itself decides.
class NearestCache {
public:
    NearestCache(const uint8_t* table, int n) : table_(table), n_(n) {
        // Real keys use only 24 bits, so 0xFFFFFFFF matches no colour and marks a slot as empty;
        // values_ is therefore never read before it is set.
        std::memset(keys_, 0xFF, sizeof keys_);
    }
    int find(int r, int g, int b) {
        const uint32_t key = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
        // The product wraps to 32 bits and its top 12 bits pick one of 4096 slots; a colour that
        // collides simply replaces the older one.
        const uint32_t slot = (key * 2654435761u) >> (32 - BITS);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            values_[slot] = uint8_t(nearest_palette_index(table_, r, g, b, n_));
        }
        return values_[slot];
    }

private:
    static constexpr int BITS = 12;
    const uint8_t* table_;
    int n_;
    uint32_t keys_[1 << BITS];
    uint8_t values_[1 << BITS];
};

} // namespace

int dib_reduce(const DibImage& source, DibImage& target) {
    if (source.empty() || target.empty() || source.bpp() != 24) return 0;
    const int32_t w = target.width(), h = target.height();
    if (source.width() != w || source.height() != h) return 0;
    const int t = target.bpp();
    if (t != 1 && t != 4 && t != 8 && t != 16) return 0;
    const int n = t == 16 ? 0 : int(dib_table_entries(target));
    if (t != 16 && n < 1) return 0;
    // Two rows with spare bytes: the shares pushed past the right edge land there and are lost.
    const std::size_t buffer_bytes = std::size_t(source.stride) + 4;
    std::vector<uint8_t> current, next;
    try {
        current.resize(buffer_bytes);
        next.resize(buffer_bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int divisor = (t == 8 || t == 16) ? 8 : 16;
    const uint8_t* table = target.palette();
    NearestCache cache(table, n);
    std::memcpy(next.data(), source.storage_row(0), std::size_t(source.stride));
    for (int i = 0; i < h; ++i) {
        current.swap(next);
        // The next row has to be loaded before this row's shares are added to it. On the last row
        // next keeps old data, and the shares put there are never read.
        if (i + 1 < h) std::memcpy(next.data(), source.storage_row(i + 1), std::size_t(source.stride));
        uint8_t* out = target.storage_row(i);
        for (int32_t j = 0; j < w; ++j) {
            uint8_t* p = current.data() + 3 * std::size_t(j);
            const int b = p[0], g = p[1], r = p[2];
            int cb, cg, cr;
            if (t == 16) {
                const uint16_t v = rgb565_pack(uint8_t(r), uint8_t(g), uint8_t(b));
                out[2 * j] = uint8_t(v);
                out[2 * j + 1] = uint8_t(v >> 8);
                const BgrTriple c = rgb565_expand(v);
                cb = c.b;
                cg = c.g;
                cr = c.r;
            } else {
                const int index = cache.find(r, g, b);
                if (t == 1) {
                    // Bits are only set here, so a 1-bit target must arrive with its pixel bits at
                    // 0.
                    if (index) out[j >> 3] |= uint8_t(0x80 >> (j & 7));
                } else if (t == 4) {
                    if (j & 1) out[j >> 1] = uint8_t((out[j >> 1] & 0xF0) | (index & 0x0F));
                    else out[j >> 1] = uint8_t((out[j >> 1] & 0x0F) | (index & 0x0F) << 4);
                } else {
                    out[j] = uint8_t(index);
                }
                const uint8_t* e = table + 4 * index;
                cb = e[0];
                cg = e[1];
                cr = e[2];
            }
            const int err[3] = {b - cb, g - cg, r - cr};
            uint8_t* right = p + 3;
            uint8_t* below = next.data() + 3 * std::size_t(j);
            uint8_t* diagonal = below + 3;
            for (int c = 0; c < 3; ++c) {
                // With divisor 8 an error of 40 is passed on whole: 15 right, 15 below and 10
                // diagonal. With 16 the shares are 7, 7 and 10, so 16 of the 40 are dropped.
                const int side = 3 * err[c] / divisor;
                right[c] = uint8_t(clamp_byte(right[c] + side));
                below[c] = uint8_t(clamp_byte(below[c] + side));
                diagonal[c] = uint8_t(clamp_byte(diagonal[c] + err[c] / 4));
            }
        }
    }
    return 1;
}
