/*
 * Rows of 24-bit pictures are handed out in place; other depths are converted into the caller's
 * scratch row.
 */
#include "imaging/picture/bgr_rows.h"

#include "imaging/picture/dib_alloc.h"

DibRows::DibRows(const DibImage& dib, bool read_555) : dib_(dib), read_555_(read_555)
{
    width_ = dib.empty() ? 0 : dib.width();
    height_ = dib.empty() ? 0 : dib.height();
}

const uint8_t* DibRows::row(int r, uint8_t* scratch) const
{
    if (dib_.bpp() == 24)
        return dib_.storage_row(r);
    // The result lives in scratch, so reusing that buffer for another row overwrites it.
    dib_row_to_bgr(dib_, r, scratch, read_555_);
    return scratch;
}

void bgr_row_replace(uint8_t* p, int32_t n, BgrTriple from, BgrTriple to)
{
    for (int32_t x = 0; x < n; ++x, p += 3)
        if (p[0] == from.b && p[1] == from.g && p[2] == from.r) {
            p[0] = to.b;
            p[1] = to.g;
            p[2] = to.r;
        }
}
