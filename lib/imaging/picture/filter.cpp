#include "imaging/picture/filter.h"

#include <algorithm>
#include <new>
#include <vector>

#include "imaging/picture/palette.h"

namespace {

using Kernel = int[9];

// Room for a copy of the picture's pixels, taken before any pass so that short memory
// leaves the picture as it was.
ImgStatus make_copy_room(const DibImage& dib, std::vector<uint8_t>& copy)
{
    try {
        copy.resize(size_t(dib.width()) * 3 * size_t(dib.height()));
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    return {};
}

// One pass of kernel k over storage rows r0..r1 and columns c0..c1 (inclusive), reading a copy
// of the pixels made in `copy`; neighbours beyond the picture repeat the nearest row or column.
void convolve(DibImage& dib, std::vector<uint8_t>& copy, const Kernel& k, int divisor, int32_t r0,
              int32_t r1, int32_t c0, int32_t c1)
{
    const int32_t w = dib.width(), h = dib.height();
    const size_t row_bytes = size_t(w) * 3;
    for (int32_t r = 0; r < h; ++r)
        std::copy_n(dib.storage_row(r), row_bytes, copy.data() + size_t(r) * row_bytes);
    auto at = [&](int32_t c, int32_t r) {
        c = std::clamp(c, 0, w - 1);
        r = std::clamp(r, 0, h - 1);
        return copy.data() + size_t(r) * row_bytes + 3 * size_t(c);
    };
    for (int32_t r = r0; r <= r1; ++r) {
        uint8_t* out = dib.storage_row(r);
        for (int32_t c = c0; c <= c1; ++c) {
            int sum[3] = {0, 0, 0};
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int f = k[(dy + 1) * 3 + (dx + 1)];
                    if (f == 0)
                        continue;
                    const uint8_t* p = at(c + dx, r + dy);
                    for (int q = 0; q < 3; ++q)
                        sum[q] += f * p[q];
                }
            }
            const uint8_t* centre = at(c, r);
            for (int q = 0; q < 3; ++q)
                out[3 * size_t(c) + size_t(q)] = uint8_t(clamp_byte(centre[q] + sum[q] / divisor));
        }
    }
}

ImgStatus filter_depth(const DibImage& dib)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() != 24)
        return ImgError::WRONG_PICTURE;
    return {};
}

}  // namespace

ImgStatus dib_filter_relief(DibImage& dib)
{
    if (ImgStatus s = filter_depth(dib); !s)
        return s;
    static constexpr Kernel K1 = {0, 1, 2, -1, 0, 1, -2, -1, 0};
    static constexpr Kernel K2 = {2, 1, 0, 1, 0, -1, 0, -1, -2};
    const int32_t w = dib.width(), h = dib.height();
    if (w < 3 || h < 3)
        return {};  // no interior
    std::vector<uint8_t> copy;
    if (ImgStatus s = make_copy_room(dib, copy); !s)
        return s;
    convolve(dib, copy, K1, 10, 1, h - 2, 1, w - 2);
    convolve(dib, copy, K2, 10, 1, h - 2, 1, w - 2);
    return {};
}

ImgStatus dib_filter_edges(DibImage& dib)
{
    if (ImgStatus s = filter_depth(dib); !s)
        return s;
    static constexpr Kernel K = {1, 2, 1, 2, -8, 2, 1, 2, 1};
    std::vector<uint8_t> copy;
    if (ImgStatus s = make_copy_room(dib, copy); !s)
        return s;
    convolve(dib, copy, K, 8, 0, dib.height() - 1, 0, dib.width() - 1);
    return {};
}
