// Rotation: exact quarter turns and turns by any whole number of degrees.
#pragma once

#include "imaging/picture/dib.h"

// dst = src turned by 90, 180 or 270 degrees (90 a quarter turn counter-clockwise, 270 a
// quarter turn clockwise), same depth and table. Fails for another angle or short memory.
ImgStatus dib_rotate_right(DibImage& dst, const DibImage& src, int angle);

// dst = src turned clockwise by `degrees` (negative: counter-clockwise). Multiples of 90 are
// exact; other angles map every result pixel back into the source (nearest pixel, halves to
// even) and make the result as large as the turned picture's bounding box. Pixels that fall
// outside the source take the source's top-left colour (16/24/32 bits), the top-left index
// (4/8 bits) or 0 (1 bit). dst may be src itself.
ImgStatus dib_rotate(DibImage& dst, const DibImage& src, int degrees);

// Turns the picture itself; a failure leaves it unchanged.
ImgStatus dib_rotate_in_place(DibImage& dib, int degrees);
