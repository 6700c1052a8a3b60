/*
 * Works out the size a resize should give and makes the picture that receives the result. One
 * function turns a requested box into a width and height, the other builds a block of a given size
 * that carries the source's headers and colour table. Both write their outputs only on success, so
 * a caller's values survive a failure.
 */
#include "geometry_internal.h"

#include <algorithm>

#include "imaging/picture/dib_alloc.h"

ImgStatus dib_alloc_like(const DibImage& src, int32_t width, int32_t height, DibImage& out)
{
    // Run-length coded blocks hold codes, not rows: they are decoded before any geometry.
    const uint32_t c = src.compression();
    if (src.empty())
        return ImgError::NO_PICTURE;
    if (c == DIB_BI_RLE8 || c == DIB_BI_RLE4)
        return ImgError::WRONG_PICTURE;
    if (ImgStatus s = dib_size_status(width, height); !s)
        return s;
    DibImage fresh;
    const uint64_t size =
        uint64_t(src.bits_offset) + uint64_t(dib_stride(width, src.bpp())) * uint64_t(height);
    if (ImgStatus s = dib_block_alloc(fresh.packed, size); !s)
        return s;
    // Everything before the pixels is copied from the source, its old size included, so the new
    // width and height must be written after this copy.
    std::memcpy(fresh.packed.data(), src.packed.data(), src.bits_offset);
    put_le32(fresh.packed.data() + DIB_BI_WIDTH, uint32_t(width));
    put_le32(fresh.packed.data() + DIB_BI_HEIGHT, uint32_t(height));
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;
    out = std::move(fresh);
    return {};
}

bool geom_target_size(int32_t w, int32_t h, int32_t a, int32_t b, int fit, int32_t& nw, int32_t& nh)
{
    if ((a <= 0 && b <= 0) || w <= 0 || h <= 0)
        return false;
    // Fitting 200 x 100 into 50 x 50 gives c = 100 and e = 25; a is below c, so width decides and
    // the result is 50 x 25.
    const int64_t c = std::max<int64_t>(1, int64_t(b) * w / h);  // width matching height b
    const int64_t e = std::max<int64_t>(1, int64_t(a) * h / w);  // height matching width a
    int64_t x, y;
    if (a > 0 && b <= 0) {
        x = a, y = e;
    } else if (a <= 0) {
        x = c, y = b;
    } else if (!fit) {
        x = a, y = b;
    } else if (a < c) {
        x = a, y = e;
    } else if (b >= e) {
        x = a, y = b;
    } else {
        x = c, y = b;
    }
    if (x > DIB_MAX_DIMENSION || y > DIB_MAX_DIMENSION)
        return false;
    nw = int32_t(x);
    nh = int32_t(y);
    return true;
}
