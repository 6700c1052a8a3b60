// Stacking a list's images into one 24-bit picture and back, so that one palette and one key
// colour can serve every image.
#pragma once

#include <array>

#include "imaging/picture/dib.h"

// A cleared 24-bit picture as wide as the widest image and as high as all images together.
ImgStatus imglist_stack_create(const ImageList& list, DibImage& stack);

// Paints every present image, in list order, into the stack from storage row `row` upward,
// each at the left edge, as 24-bit colours. WRONG_PICTURE when the stack is too small or not
// 24-bit.
ImgStatus imglist_stack(const ImageList& list, DibImage& stack, int row);

// The images of `list` rebuilt from the stack from storage row `row` upward, with the stack's
// depth and table, into `out` (by slot; other slots left empty). Each image keeps its own
// resolution fields (a frame's position, a glyph's code). Fails when an image does not fit the
// stack or cannot be allocated.
ImgStatus imglist_unstack_build(const ImageList& list, const DibImage& stack, int row,
                                std::array<DibImage, IMGLIST_SLOTS>& out);

// Rebuilds every present image of the list from the stack (imglist_unstack_build); the images
// are replaced only when all of them could be made, else 0 and the list is unchanged.
ImgStatus imglist_unstack(ImageList& list, const DibImage& stack, int row);

// In the list's part of a 24-bit stack (from storage row `row`), every pixel of an image that
// equals the list's key becomes `fresh_key`. Nothing when the list is not transparent.
void imglist_stack_key(const ImageList& list, DibImage& stack, int row, BgrTriple fresh_key);
