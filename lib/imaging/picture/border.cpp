/*
 * Finds the uniform frame around a picture and cuts it away. The four corners propose the colour,
 * dib_content_box scans inward from each side while whole rows or columns match it, and the box
 * that remains is cropped. For a list, the first image's corner colour serves all images, and
 * their boxes are merged into one so that the images keep their positions relative to each other.
 */
#include "imaging/picture/border.h"

#include <algorithm>

int dib_border_colour(const DibImage& dib, BgrTriple& out)
{
    if (dib.empty())
        return 0;
    const int32_t w = dib.width(), h = dib.height();
    const ColorRef c = dib_pixel(dib, 0, 0);
    // Only the corners are compared, so equal corners do not prove that a border exists; out stays
    // unwritten when they differ.
    if (dib_pixel(dib, 0, h - 1) != c || dib_pixel(dib, w - 1, 0) != c ||
        dib_pixel(dib, w - 1, h - 1) != c)
        return 0;
    out = bgr_of(c);
    return 1;
}

namespace {

bool row_is(const DibImage& dib, int32_t y, ColorRef c)
{
    for (int32_t x = 0; x < dib.width(); ++x)
        if (dib_pixel(dib, x, y) != c)
            return false;
    return true;
}

bool column_is(const DibImage& dib, int32_t x, int32_t y0, int32_t y1, ColorRef c)
{
    for (int32_t y = y0; y <= y1; ++y)
        if (dib_pixel(dib, x, y) != c)
            return false;
    return true;
}

}  // namespace

int dib_content_box(const DibImage& dib, BgrTriple colour, DibBox& box)
{
    box = DibBox{};
    if (dib.empty())
        return 0;
    const int32_t w = dib.width(), h = dib.height();
    const ColorRef c = colorref_of(colour);
    int32_t top = 0, bottom = h - 1;
    while (top < h && row_is(dib, top, c))
        ++top;
    if (top == h) {  // entirely of the colour
        box = DibBox{w, h, -1, -1};
        return 1;
    }
    // Row top is known to hold another colour, so the scan ends there at the latest. A 10 by 8
    // picture with a frame 2 wide gives (2, 2)-(7, 5).
    while (bottom > top && row_is(dib, bottom, c))
        --bottom;
    // Rows outside top..bottom are entirely of the colour, so columns need only be checked there.
    int32_t left = 0, right = w - 1;
    while (left < w && column_is(dib, left, top, bottom, c))
        ++left;
    while (right > left && column_is(dib, right, top, bottom, c))
        --right;
    box = DibBox{left, top, right, bottom};
    return left > 0 || top > 0 || right < w - 1 || bottom < h - 1;
}

ImgStatus dib_remove_border(DibImage& dib, BgrTriple colour)
{
    DibBox box;
    // A picture entirely of the colour is left whole, since its empty box has nothing to crop to.
    if (!dib_content_box(dib, colour, box) || box.empty())
        return {};
    return dib_crop_in_place(dib, box.left, box.top, box.right, box.bottom);
}

ImgStatus dib_autocrop(DibImage& dib)
{
    BgrTriple c;
    if (!dib_border_colour(dib, c))
        return {};
    return dib_remove_border(dib, c);
}

ImgStatus imglist_remove_border(ImageList& list)
{
    const DibImage& lead = list.images[list.first];
    BgrTriple colour;
    if (lead.empty() || lead.bpp() == 1 || !dib_border_colour(lead, colour))
        return {};
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    // Inverted start values let the first real box replace them, and stay empty if no image has
    // content.
    DibBox all{INT32_MAX, INT32_MAX, -1, -1};
    for (int s = list.first; s < end; ++s) {
        if (list.images[s].empty())
            continue;
        DibBox b;
        (void)dib_content_box(list.images[s], colour, b);
        if (b.empty())
            continue;
        // Boxes (2, 3)-(9, 9) and (4, 1)-(12, 8) merge to (2, 1)-(12, 9).
        all = DibBox{std::min(all.left, b.left), std::min(all.top, b.top),
                     std::max(all.right, b.right), std::max(all.bottom, b.bottom)};
    }
    if (all.empty())
        return {};
    // Every cropped image is made before any is replaced, so a failure changes nothing.
    std::array<DibImage, IMGLIST_SLOTS> cropped;
    for (int s = list.first; s < end; ++s) {
        DibImage& d = list.images[s];
        if (d.empty())
            continue;
        const int32_t x1 = std::min(all.right, d.width() - 1),
                      y1 = std::min(all.bottom, d.height() - 1);
        if (all.left > x1 || all.top > y1)
            continue;  // the box lies beyond this smaller image
        if (all.left == 0 && all.top == 0 && x1 == d.width() - 1 && y1 == d.height() - 1)
            continue;
        if (ImgStatus r = dib_crop(d, cropped[s], all.left, all.top, x1, y1); !r)
            return r;
    }
    // An empty entry in cropped marks an image that stays as it is.
    for (int s = list.first; s < end; ++s)
        if (!cropped[s].empty())
            list.images[s] = std::move(cropped[s]);
    return {};
}
