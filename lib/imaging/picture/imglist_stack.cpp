/*
 * Copies a list's images into one tall picture and back. All three operations use the same row
 * layout and first check that it lies inside the stack, so the same row offset leads each to the
 * same pixels. A stack painted from a list can be changed as one picture and then unstacked with
 * that offset, provided the list's images keep their sizes and order in between.
 */
#include "imaging/picture/imglist_stack.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture/list_rows.h"

namespace {

// The layout of the list fits the stack from storage row `row` upward.
ImgStatus fits(const ListRows& rows, const DibImage& stack, int row)
{
    if (ImgStatus s = rows.status(); !s)
        return s;
    // The sum is made in 64 bits so that a large row offset cannot overflow and pass the test.
    if (stack.empty() || row < 0 || rows.width() > stack.width() ||
        int64_t(row) + rows.height() > stack.height())
        return ImgError::WRONG_PICTURE;
    return {};
}

}  // namespace

ImgStatus imglist_stack(const ImageList& list, DibImage& stack, int row)
{
    const ListRows rows(list);
    if (ImgStatus s = fits(rows, stack, row); !s)
        return s;
    if (stack.bpp() != 24)
        return ImgError::WRONG_PICTURE;
    for (int r = 0; r < rows.height(); ++r) {
        uint8_t* to = stack.storage_row(row + r);
        // The row is either built directly in the stack or returned from elsewhere; only the
        // second case needs a copy, and memcpy must not be given overlapping ranges.
        if (const uint8_t* from = rows.row(r, to); from != to)
            std::memcpy(to, from, 3 * size_t(rows.width()));
    }
    return {};
}

ImgStatus imglist_unstack(ImageList& list, const DibImage& stack, int row)
{
    const ListRows rows(list);
    if (ImgStatus s = fits(rows, stack, row); !s)
        return s;
    ListRowsOut out(rows, stack);
    if (ImgStatus s = out.make(); !s)
        return s;
    // A full stride at the stack's depth, which need not be 24 bits here. The stack is at least as
    // wide as the layout, so the read stays within its row.
    const size_t bytes = size_t(dib_stride(rows.width(), stack.bpp()));
    for (int r = 0; r < rows.height(); ++r) {
        std::memcpy(out.row(r), stack.storage_row(row + r), bytes);
        out.done(r);
    }
    out.take(0, list);
    return {};
}

void imglist_stack_key(const ImageList& list, DibImage& stack, int row, BgrTriple fresh_key)
{
    const ListRows rows(list);
    if (!list.transparent || !fits(rows, stack, row) || stack.bpp() != 24)
        return;
    for (const ListRows::Place& p : rows.places()) {
        const DibImage& d = rows.image(p);
        const BgrTriple k = key_in_picture(d, list.key);
        // Only the image's own width is searched, so the filler beside a narrower image keeps its
        // colour even if it equals the key.
        for (int r = 0; r < d.height(); ++r)
            bgr_row_replace(stack.storage_row(row + p.first_row + r), d.width(), k, fresh_key);
    }
}
