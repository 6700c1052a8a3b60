// Resizing: nearest neighbour at any depth, an area-average scaler for smooth 24-bit results,
// and the front end that keeps a transparent key colour sharp.
//
// The size arguments (a, b): a alone (b <= 0) keeps the aspect ratio by width, b alone by
// height; both without fit give exactly a x b; both with fit give the largest size of the
// picture's aspect ratio inside a x b. A derived size is at least 1. Neither given: WRONG_PICTURE.
#pragma once

#include <cstdint>

#include "imaging/picture/dib.h"

// Nearest neighbour, in storage order: destination row l takes source row l * h / newh and
// column t takes column t * w / neww. Same depth and table. Fails (picture unchanged) on bad sizes
// or short memory.
ImgStatus dib_resize(DibImage& dib, int32_t a, int32_t b, int fit);

// Smooth scaling to 24 bits: every destination pixel is the average of the source area it
// covers, each source pixel weighted by the part of it inside that area (exact for a uniform
// colour). Other depths are converted to 24 bits first. On failure the picture is unchanged.
ImgStatus dib_gdi_scale(DibImage& dib, int32_t a, int32_t b, int fit);

// Pictures of up to 8 bits: dib_resize. Deeper ones: dib_gdi_scale, then with a key the key
// is written wherever a nearest-neighbour copy holds it, on those pixels' eight neighbours and
// on the outermost rows and columns; a 16-bit picture is converted back to 16 bits (dithered,
// keeping the key). On failure the picture is unchanged.
ImgStatus dib_scale(DibImage& dib, int32_t a, int32_t b, int fit, const BgrTriple* key);

// dib_resize (a, b, fit) of every image of the list (slots first .. first + count - 1) that is
// wider than a or higher than b; the others stay as they are. Every image is resized before
// any is replaced: a failure (that of the first image that could not be resized) leaves the
// list unchanged.
ImgStatus imglist_shrink_to(ImageList& list, int32_t a, int32_t b, int fit);
