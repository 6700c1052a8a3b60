// A list's images stacked into one real 24-bit picture and back (the layout of list_rows.h).
// The whole-list operations do not need it: they read the images' rows one after another, so
// that a list may hold more rows than one picture. A stack is a picture and has a picture's
// bounds.
#pragma once

#include "imaging/picture/dib.h"

// Paints every present image, in list order, into the stack from storage row `row` upward,
// each at the left edge, as 24-bit colours (black beside narrower images). WRONG_PICTURE when
// the stack is too small or not 24-bit.
ImgStatus imglist_stack(const ImageList& list, DibImage& stack, int row);

// Rebuilds every present image of the list from the stack from storage row `row` upward, with
// the stack's depth and table; each image keeps its own resolution fields. The images are
// replaced only when all of them could be made, else the list is unchanged.
ImgStatus imglist_unstack(ImageList& list, const DibImage& stack, int row);

// In the list's part of a 24-bit stack (from storage row `row`), every pixel of an image that
// has the list's key colour (at the image's own precision: RGB565 in 16-bit images) becomes
// `fresh_key`; the black beside narrower images stays. Nothing when the list is not
// transparent or the stack does not hold it.
void imglist_stack_key(const ImageList& list, DibImage& stack, int row, BgrTriple fresh_key);
