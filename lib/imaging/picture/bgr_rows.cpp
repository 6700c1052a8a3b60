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
    dib_row_to_bgr(dib_, r, scratch, read_555_);
    return scratch;
}
