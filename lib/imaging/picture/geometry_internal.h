// Internal helpers of the geometry and compositing operations.
#pragma once

#include <cstdint>
#include <cstring>

#include "imaging/picture/dib.h"

// A cleared picture of another size with src's header fields (depth, compression, resolution)
// and colour table. Fails (out unchanged) on a bad size, a run-length coded src or short
// memory.
ImgStatus dib_alloc_like(const DibImage& src, int32_t width, int32_t height, DibImage& out);

// Copies one pixel between pictures of the same depth, in storage coordinates (x from the
// left, r = storage row from the bottom). 1-bit pixels are ORed in (the target starts
// cleared), nibbles replaced, deeper pixels copied as bytes.
inline void geom_copy_pixel(const DibImage& src, int32_t sx, int32_t sr, DibImage& dst, int32_t dx,
                            int32_t dr)
{
    const uint8_t* in = src.storage_row(sr);
    uint8_t* out = dst.storage_row(dr);
    switch (src.bpp()) {
    case 1:
        if (in[sx >> 3] & (0x80 >> (sx & 7)))
            out[dx >> 3] |= uint8_t(0x80 >> (dx & 7));
        break;
    case 4: {
        const uint8_t v = (sx & 1) ? (in[sx >> 1] & 0x0F) : uint8_t(in[sx >> 1] >> 4);
        uint8_t& o = out[dx >> 1];
        o = (dx & 1) ? uint8_t((o & 0xF0) | v) : uint8_t((o & 0x0F) | v << 4);
        break;
    }
    default: {
        const int n = src.bpp() / 8;
        std::memcpy(out + std::size_t(dx) * n, in + std::size_t(sx) * n, std::size_t(n));
    }
    }
}

// The new size of a resize to (a, b): a alone keeps the aspect ratio by width, b alone by
// height, both without fit give a x b, both with fit the largest size of the picture's aspect
// ratio inside a x b. A derived size is at least 1. False when neither is given or the
// picture is empty.
bool geom_target_size(int32_t w, int32_t h, int32_t a, int32_t b, int fit, int32_t& nw,
                      int32_t& nh);
