// Uniform borders: the corner colour, the box of the content inside a border, and cropping the
// border away from one picture or from every image of a list.
#pragma once

#include <cstdint>

#include "imaging/picture/dib.h"

// An inclusive rectangle, y counted from the top; empty when right < left or bottom < top.
struct DibBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = -1;
    int32_t bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    bool operator==(const DibBox&) const = default;
};

// 1 and the colour when the four corner pixels are equal; 0 otherwise or without a picture.
int dib_border_colour(const DibImage& dib, BgrTriple& out);

// The box inside the rows and columns that are entirely of `colour` (always written). 1 when
// such a border exists (the box is smaller than the picture); a picture entirely of the colour
// gives the empty box (w, h)-(-1, -1) and 1.
int dib_content_box(const DibImage& dib, BgrTriple colour, DibBox& box);

// Crops the picture to its content box against `colour`; 1 also when nothing needs doing,
// fails when the smaller picture cannot be made (picture unchanged).
ImgStatus dib_remove_border(DibImage& dib, BgrTriple colour);

// dib_remove_border with the corner colour; success without a change when the corners differ.
ImgStatus dib_autocrop(DibImage& dib);

// Crops every image of the list to the smallest box holding the content boxes of all images
// against the first image's corner colour. Nothing for a first image of 1 bit or with unequal
// corners. Fails when a cropped image cannot be made (the list is then unchanged).
ImgStatus imglist_remove_border(ImageList& list);
