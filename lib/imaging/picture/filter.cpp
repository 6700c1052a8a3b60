#include "imaging/picture/filter.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/palette.h"

namespace {

// One pass of kernel k (index (dy + 1) * 3 + (dx + 1), dy counting storage rows upward) with
// pixel = clamp(centre + sum / div), over the pixels of rows r0..r1 and columns c0..c1
// (inclusive); neighbours outside the picture repeat the nearest row or column.
void convolve(DibImage& dib, const int (&k)[9], int div, int32_t r0, int32_t r1, int32_t c0,
              int32_t c1)
{
    const int32_t w = dib.width(), h = dib.height();
    const size_t row_bytes = size_t(w) * 3;
    std::vector<uint8_t> copy(row_bytes * size_t(h));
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
                    sum[0] += f * p[0];
                    sum[1] += f * p[1];
                    sum[2] += f * p[2];
                }
            }
            const uint8_t* centre = at(c, r);
            for (int q = 0; q < 3; ++q)
                out[3 * size_t(c) + size_t(q)] = uint8_t(clamp_byte(centre[q] + sum[q] / div));
        }
    }
}

}  // namespace

ImgStatus dib_filter_relief(DibImage& dib)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() != 24)
        return ImgError::WRONG_PICTURE;
    static constexpr int K1[9] = {0, 1, 2, -1, 0, 1, -2, -1, 0};
    static constexpr int K2[9] = {2, 1, 0, 1, 0, -1, 0, -1, -2};
    const int32_t w = dib.width(), h = dib.height();
    if (w < 3 || h < 3)
        return {};  // no interior
    convolve(dib, K1, 10, 1, h - 2, 1, w - 2);
    convolve(dib, K2, 10, 1, h - 2, 1, w - 2);
    return {};
}

ImgStatus dib_filter_edges(DibImage& dib)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (dib.bpp() != 24)
        return ImgError::WRONG_PICTURE;
    static constexpr int K[9] = {1, 2, 1, 2, -8, 2, 1, 2, 1};
    convolve(dib, K, 8, 0, dib.height() - 1, 0, dib.width() - 1);
    return {};
}
