/*
 * The stack is sized from the list's extent, then filled slot by slot, with the start row moving
 * up by each picture's height.
 */
#include "imaging/imglist_stack.h"

#include <algorithm>
#include <vector>

#include "imaging/dib_alloc.h"

int imglist_stack_create(const ImageList& list, DibImage& stack) {
    int32_t width = 0, height = 0;
    imglist_extent(list, &width, nullptr, nullptr, &height);
    return dib_create(stack, width, height, 24, nullptr);
}

int imglist_stack(const ImageList& list, DibImage& stack, int row) {
    if (stack.empty() || stack.bpp() != 24 || row < 0) return 0;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[slot];
        if (d.empty()) continue;
        // The 64-bit sum cannot overflow. Pictures painted before one that does not fit stay in
        // the stack.
        if (d.width() > stack.width() || int64_t(row) + d.height() > stack.height()) return 0;
        for (int r = 0; r < d.height(); ++r) dib_row_to_bgr(d, r, stack.storage_row(row + r), false);
        row += d.height();
    }
    return 1;
}
