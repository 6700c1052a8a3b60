// 3 x 3 convolution filters on 24-bit pictures.
//
// A kernel K is laid over storage rows, which count upward from the bottom row: its entry
// K[(dy + 1) * 3 + (dx + 1)] weighs the neighbour dx columns to the right and dy storage rows
// up (dy = -1 is the row below in the picture). Each pass reads a copy of the pixels made before
// it, so no pixel sees a neighbour the pass already changed. Each channel becomes
// clamp(centre + sum / divisor), the division truncating toward zero.
#pragma once

#include "imaging/picture/dib.h"

// Relief: two passes over the interior pixels (rows 1..h-2, columns 1..w-2; the outermost rows
// and columns stay as they are), divisor 10, the kernels (0 1 2 / -1 0 1 / -2 -1 0) and then
// (2 1 0 / 1 0 -1 / 0 -1 -2). A uniform picture stays unchanged. WRONG_PICTURE for another
// depth (NO_PICTURE without a picture) and NO_MEMORY, the picture unchanged either way.
ImgStatus dib_filter_relief(DibImage& dib);

// Edges: one pass over every pixel with the kernel (1 2 1 / 2 -8 2 / 1 2 1), divisor 8. At the
// outermost rows and columns a neighbour beyond the edge is the nearest pixel inside (the row
// or column is repeated), so a uniform picture turns each channel value p into p + 4p / 8 up to
// its corners as inside. Failures as dib_filter_relief.
ImgStatus dib_filter_edges(DibImage& dib);
