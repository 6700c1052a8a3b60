// Stacking a list's images into one 24-bit picture and back, so that one palette and one key
// colour can serve every image.
#pragma once

#include "imaging/dib.h"

// A cleared 24-bit picture as wide as the widest image and as high as all images together.
int imglist_stack_create(const ImageList& list, DibImage& stack);

// Paints every present image, in list order, into the stack from storage row `row` upward,
// each at the left edge, as 24-bit colours. 1 (0 when the stack is too small or not 24-bit).
int imglist_stack(const ImageList& list, DibImage& stack, int row);
