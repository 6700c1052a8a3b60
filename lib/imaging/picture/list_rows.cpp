/*
 * Stacks the images of one or two lists into one tall 24-bit picture for reading, and cuts a
 * result of that shape back into separate images. Building the layout gives each non-empty image a
 * run of rows, and both directions find the image for a row through place_of. On the output side
 * make comes first, then row and done in turn for each row, then take. The layout keeps pointers
 * to the lists, so they must outlive it.
 */
#include "imaging/picture/list_rows.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "imaging/picture/dib_alloc.h"

ListRows::ListRows(const ImageList& list)
{
    add(list, 0);
}

ListRows::ListRows(const ImageList& a, const ImageList& b)
{
    add(a, 0);
    add(b, 1);
}

void ListRows::add(const ImageList& list, int index)
{
    lists_[size_t(index)] = &list;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[size_t(slot)];
        if (d.empty())
            continue;
        // height_ is still the sum of the images before this one: heights 10 and 20 give first
        // rows 0 and 10. The ascending order is what place_of searches by.
        places_.push_back(Place{index, slot, height_});
        width_ = std::max(width_, d.width());
        height_ += d.height();
    }
}

ImgStatus ListRows::status() const
{
    if (places_.empty())
        return ImgError::NO_PICTURE;
    // The layout alone: what the pictures hold is the readers' to bound.
    ImgListRoom layout;
    layout.max_bytes = UINT64_MAX;
    layout.max_images = UINT32_MAX;
    return img_list_room_check(layout, ImgListAdd{.images = places_.size(),
                                                  .width = uint64_t(width_),
                                                  .height = uint64_t(height_),
                                                  .bytes = 0,
                                                  .what = {}});
}

void ListRows::replace_keys(BgrTriple fresh_key)
{
    replace_keys_ = true;
    fresh_key_ = fresh_key;
}

void ListRows::replace_colour(BgrTriple from, BgrTriple to)
{
    replace_colour_ = true;
    from_ = from;
    to_ = to;
}

const ListRows::Place& ListRows::place_of(int r) const
{
    // Finds the first image that starts above r, so the one before it holds r: with first rows 0
    // and 10, row 9 falls in the first and row 10 in the second.
    auto after = std::upper_bound(places_.begin(), places_.end(), r,
                                  [](int row, const Place& p) { return row < p.first_row; });
    return *(after - 1);
}

const uint8_t* ListRows::row(int r, uint8_t* scratch) const
{
    const Place& p = place_of(r);
    const ImageList& list = *lists_[size_t(p.list)];
    const DibImage& d = list.images[size_t(p.slot)];
    const int32_t w = d.width();
    dib_row_to_bgr(d, r - p.first_row, scratch, false);
    std::memset(scratch + 3 * size_t(w), 0, 3 * size_t(width_ - w));
    // Done within the image's own w pixels, so the black padding is not taken for a black key. The
    // replacement below runs second and also sees the fresh keys.
    if (replace_keys_ && list.transparent) {
        bgr_row_replace(scratch, w, key_in_picture(d, list.key), fresh_key_);
    }
    if (replace_colour_)
        bgr_row_replace(scratch, width_, from_, to_);
    return scratch;
}

ListRowsOut::ListRowsOut(const ListRows& layout, const DibImage& form)
    : layout_(layout), form_(form)
{
}

ImgStatus ListRowsOut::make()
{
    try {
        made_.assign(layout_.places().size(), DibImage{});
        scratch_.assign(size_t(dib_stride(layout_.width(), form_.bpp())), 0);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    for (size_t i = 0; i < made_.size(); ++i) {
        const DibImage& d = layout_.image(layout_.places()[i]);
        if (ImgStatus s = dib_create_rows_unset(made_[i], d.width(), d.height(), form_); !s)
            return s;
        made_[i].set_x_ppm(d.x_ppm());
        made_[i].set_y_ppm(d.y_ppm());
    }
    return {};
}

uint8_t* ListRowsOut::row(int)
{
    std::fill(scratch_.begin(), scratch_.end(), 0);
    return scratch_.data();
}

void ListRowsOut::done(int r)
{
    const ListRows::Place& p = layout_.place_of(r);
    // place_of returns a reference into places(), so its distance from the start is the index into
    // made_.
    DibImage& img = made_[size_t(&p - layout_.places().data())];
    // Whole bytes of the row, then the last byte without the bits beyond the width.
    const size_t bits = size_t(img.width()) * size_t(img.bpp()), bytes = (bits + 7) / 8;
    // The scratch row is as wide as the layout and may hold pixels past this image. At 1 bit and
    // width 10, bytes is 2 and tail 0xC0, keeping two bits of the second byte.
    const uint8_t tail = bits % 8 ? uint8_t(0xFF << (8 - bits % 8)) : 0xFF;
    uint8_t* o = img.storage_row(r - p.first_row);
    std::copy_n(scratch_.data(), bytes, o);
    o[bytes - 1] &= tail;
    std::fill(o + bytes, o + img.stride, uint8_t(0));  // the images are made with rows unset
}

void ListRowsOut::take(int list, ImageList& into)
{
    // The images are moved out, so each list can be taken once.
    const std::vector<ListRows::Place>& places = layout_.places();
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i].list == list)
            into.images[size_t(places[i].slot)] = std::move(made_[i]);
}
