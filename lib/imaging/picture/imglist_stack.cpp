#include "imaging/picture/imglist_stack.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/dib_alloc.h"

ImgStatus imglist_stack_create(const ImageList& list, DibImage& stack)
{
    int32_t width = 0, height = 0;
    imglist_extent(list, &width, nullptr, nullptr, &height);
    if (width == 0 || height == 0)
        return ImgError::NO_PICTURE;
    return dib_create(stack, width, height, 24, nullptr);
}

ImgStatus imglist_stack(const ImageList& list, DibImage& stack, int row)
{
    if (stack.empty() || stack.bpp() != 24 || row < 0)
        return ImgError::WRONG_PICTURE;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[slot];
        if (d.empty())
            continue;
        if (d.width() > stack.width() || int64_t(row) + d.height() > stack.height())
            return ImgError::WRONG_PICTURE;
        for (int r = 0; r < d.height(); ++r)
            dib_row_to_bgr(d, r, stack.storage_row(row + r), false);
        row += d.height();
    }
    return {};
}

ImgStatus imglist_unstack_build(const ImageList& list, const DibImage& stack, int row,
                                std::array<DibImage, IMGLIST_SLOTS>& out)
{
    if (stack.empty() || row < 0)
        return ImgError::WRONG_PICTURE;
    const int bpp = stack.bpp();
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[slot];
        if (d.empty())
            continue;
        const int32_t w = d.width(), h = d.height();
        if (w > stack.width() || int64_t(row) + h > stack.height())
            return ImgError::WRONG_PICTURE;
        DibImage& img = out[slot];
        if (ImgStatus s = dib_create(img, w, h, 0, &stack); !s)
            return s;
        img.set_x_ppm(d.x_ppm());
        img.set_y_ppm(d.y_ppm());
        // Whole bytes of the row, then the last byte without the bits beyond the width.
        const size_t bits = size_t(w) * size_t(bpp), bytes = (bits + 7) / 8;
        const uint8_t tail = bits % 8 ? uint8_t(0xFF << (8 - bits % 8)) : 0xFF;
        for (int r = 0; r < h; ++r) {
            uint8_t* o = img.storage_row(r);
            std::copy_n(stack.storage_row(row + r), bytes, o);
            o[bytes - 1] &= tail;
        }
        row += h;
    }
    return {};
}

ImgStatus imglist_unstack(ImageList& list, const DibImage& stack, int row)
{
    std::array<DibImage, IMGLIST_SLOTS> fresh;
    if (ImgStatus s = imglist_unstack_build(list, stack, row, fresh); !s)
        return s;
    for (int slot = 0; slot < IMGLIST_SLOTS; ++slot)
        if (!fresh[slot].empty())
            list.images[slot] = std::move(fresh[slot]);
    return {};
}

void imglist_stack_key(const ImageList& list, DibImage& stack, int row, BgrTriple fresh_key)
{
    if (!list.transparent || stack.empty() || stack.bpp() != 24 || row < 0)
        return;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[slot];
        if (d.empty())
            continue;
        // A 16-bit image holds the key at RGB565 precision, and so does its part of the stack.
        const BgrTriple k = d.bpp() == 16 ? rgb565_expand(rgb565_pack(list.key)) : list.key;
        const int32_t w = std::min(d.width(), stack.width());
        for (int r = 0; r < d.height() && row + r < stack.height(); ++r) {
            uint8_t* p = stack.storage_row(row + r);
            for (int32_t x = 0; x < w; ++x, p += 3)
                if (p[0] == k.b && p[1] == k.g && p[2] == k.r) {
                    p[0] = fresh_key.b;
                    p[1] = fresh_key.g;
                    p[2] = fresh_key.r;
                }
        }
        row += d.height();
    }
}
