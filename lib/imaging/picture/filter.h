// 3 x 3 convolution filters on 24-bit pictures.
#pragma once

#include "imaging/picture/dib.h"

// Relief: two passes over the interior pixels (the outermost rows and columns stay), each
// reading a copy of the pixels: pixel = clamp(centre + sum / 10) with the kernels
// (0 1 2 / -1 0 1 / -2 -1 0) and (2 1 0 / 1 0 -1 / 0 -1 -2) laid over storage rows from the
// bottom. WRONG_PICTURE for another depth (picture unchanged).
ImgStatus dib_filter_relief(DibImage& dib);

// Edges: one pass over every pixel with the kernel (1 2 1 / 2 -8 2 / 1 2 1) and
// pixel = clamp(centre + sum / 8); neighbours beyond the edge repeat the nearest row or
// column. WRONG_PICTURE for another depth (picture unchanged).
ImgStatus dib_filter_edges(DibImage& dib);
