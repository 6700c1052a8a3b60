// Difference frames: every frame after the first keeps only the box in which it differs from
// the first frame, with its unchanged pixels in the key colour.
#include <algorithm>
#include <cstring>

#include "imaging/picture/imglist_ops.h"

namespace {

struct DeltaBox {
    int32_t left, top, right, bottom;
};

bool rows_equal(const DibImage& a, const DibImage& b, int32_t y, size_t bytes)
{
    return std::memcmp(a.row(y), b.row(y), bytes) == 0;
}

bool column_equal(const DibImage& a, const DibImage& b, int32_t x, int32_t top, int32_t bottom,
                  size_t n)
{
    for (int32_t y = top; y <= bottom; ++y)
        if (std::memcmp(a.row(y) + size_t(x) * n, b.row(y) + size_t(x) * n, n) != 0)
            return false;
    return true;
}

// The box of frame f that differs from the reference; (0, 0)-(0, 0) when it equals it.
DeltaBox delta_box(const DibImage& ref, const DibImage& f, size_t n)
{
    const int32_t w = ref.width(), h = ref.height();
    const size_t bytes = size_t(w) * n;
    int32_t top = 0;
    while (top < h && rows_equal(ref, f, top, bytes))
        ++top;
    if (top == h)
        return DeltaBox{0, 0, 0, 0};
    int32_t bottom = h - 1;
    while (bottom > top && rows_equal(ref, f, bottom, bytes))
        --bottom;
    int32_t left = 0, right = w - 1;
    while (left < w && column_equal(ref, f, left, top, bottom, n))
        ++left;
    while (right > left && column_equal(ref, f, right, top, bottom, n))
        --right;
    return DeltaBox{left, top, right, bottom};
}

}  // namespace

ImgStatus imglist_frame_delta(ImageList& list, KeySearch search)
{
    DibImage& ref = list.images[0];
    if (ref.empty() || ref.bpp() < 16)
        return {};
    const int bpp = ref.bpp();
    if (bpp != 16 && bpp != 24)
        return ImgError::WRONG_PICTURE;
    const int frames = std::min<int>(list.count, IMGLIST_SLOTS);
    for (int i = 1; i < frames; ++i) {
        const DibImage& f = list.images[i];
        if (f.empty())
            return ImgError::NO_PICTURE;
        if (f.bpp() != bpp || f.width() != ref.width() || f.height() != ref.height())
            return ImgError::WRONG_PICTURE;
    }
    BgrTriple key = list.key;
    if (!list.transparent) {
        if (ImgStatus s = imglist_free_key_colour(list, key, search); !s)
            return s;
    }
    const size_t n = size_t(bpp / 8);
    uint8_t key_value[3] = {key.b, key.g, key.r};
    if (bpp == 16)
        put_le16(key_value, rgb565_pack(key));

    // Every frame is cut within its own block (16 or 24 bits: nothing to allocate, nothing
    // that can fail once the frames were checked), and keeps that block's room for the next
    // use of the list.
    for (int i = 1; i < frames; ++i) {
        DibImage& c = list.images[i];
        const DeltaBox b = delta_box(ref, c, n);
        if (ImgStatus s = dib_crop(c, c, b.left, b.top, b.right, b.bottom); !s)
            return s;
        c.set_x_ppm(b.left);
        c.set_y_ppm(b.top);
        for (int32_t y = 0; y < c.height(); ++y) {
            const uint8_t* r = ref.row(b.top + y) + size_t(b.left) * n;
            uint8_t* p = c.row(y);
            for (int32_t x = 0; x < c.width(); ++x, p += n, r += n)
                if (std::memcmp(p, r, n) == 0)
                    std::memcpy(p, key_value, n);
        }
    }
    ref.set_x_ppm(0);
    ref.set_y_ppm(0);
    list.key = key;
    return {};
}
