/*
 * Stamps the colour key into dst wherever mask holds it, and can widen each hit to its neighbours:
 * bit 1 of flags adds the four beside it, bit 2 the four at its corners.
 */
#include "imaging/picture/depth.h"

ImgStatus dib_apply_key(DibImage& dst, const DibImage& mask, ColorRef key, int flags)
{
    if (dst.empty() || mask.empty())
        return ImgError::NO_PICTURE;
    if (dst.width() != mask.width() || dst.height() != mask.height())
        return ImgError::WRONG_PICTURE;
    // The top byte is dropped, so 0xFF0000FF is matched and written as 0x0000FF.
    key &= 0xFFFFFF;
    const int32_t w = mask.width(), h = mask.height();
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            if (dib_pixel(mask, x, y) == key) {
                dib_set_pixel(dst, x, y, key);
                if (flags & 1) {
                    dib_set_pixel(dst, x - 1, y, key);
                    dib_set_pixel(dst, x + 1, y, key);
                    dib_set_pixel(dst, x, y - 1, key);
                    dib_set_pixel(dst, x, y + 1, key);
                }
                if (flags & 2) {
                    dib_set_pixel(dst, x - 1, y - 1, key);
                    dib_set_pixel(dst, x + 1, y - 1, key);
                    dib_set_pixel(dst, x - 1, y + 1, key);
                    dib_set_pixel(dst, x + 1, y + 1, key);
                }
            } else if (flags && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) {
                // With a flag set, the outermost pixels take the key even where the mask has
                // another colour.
                dib_set_pixel(dst, x, y, key);
            }
        }
    }
    return {};
}
