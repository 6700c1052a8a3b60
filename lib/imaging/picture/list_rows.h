// The images of a list (or of two lists about to be joined) laid one above the other, read as
// the rows of one 24-bit picture, and the rows of a result cut back into the images. An
// operation that must treat every image alike (one palette, one key colour for all of them)
// runs once over these rows as over one picture, without that picture being made: a list of
// many frames may together be far higher than any single picture can be.
//
// The layout: the images in list order from the bottom row upward, each at the left edge, the
// whole as wide as the widest image; beside a narrower image the row is black.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imaging/picture/bgr_rows.h"

class ListRows final : public BgrRows {
public:
    explicit ListRows(const ImageList& list);
    // The images of a, then those of b above them.
    ListRows(const ImageList& a, const ImageList& b);

    // NO_PICTURE when the lists hold no image, TOO_LARGE when the layout, the black beside
    // narrower images included, covers more than IMGLIST_MAX_DOTS.
    ImgStatus status() const;

    // The pixels of a transparent list's images that have its key colour (at the image's own
    // precision: RGB565 in 16-bit images) read as `fresh_key`.
    void replace_keys(BgrTriple fresh_key);
    // Every pixel of colour `from`, the black beside narrower images included, reads as `to`.
    void replace_colour(BgrTriple from, BgrTriple to);

    const uint8_t* row(int r, uint8_t* scratch) const override;

    // Where an image lies: list 0 or 1, its slot, its first storage row.
    struct Place {
        int list;
        int slot;
        int first_row;
    };
    const std::vector<Place>& places() const { return places_; }
    const DibImage& image(const Place& p) const
    {
        return lists_[size_t(p.list)]->images[size_t(p.slot)];
    }
    // The place of storage row r.
    const Place& place_of(int r) const;

private:
    void add(const ImageList& list, int index);

    std::array<const ImageList*, 2> lists_{};
    std::vector<Place> places_;
    bool replace_keys_ = false;
    BgrTriple fresh_key_;
    bool replace_colour_ = false;
    BgrTriple from_, to_;
};

// The rows of a result in the layout of a ListRows, cut back into the images: every image takes
// the result's depth and table from `form` (as dib_create with it as the model gives them) and
// keeps its own size and resolution fields (a frame's position, a glyph's code).
class ListRowsOut final : public RowsOut {
public:
    ListRowsOut(const ListRows& layout, const DibImage& form);
    // Makes every image, its rows unset until the operation writes them (every row, as
    // RowsOut asks); fails when one cannot be made.
    ImgStatus make();
    uint8_t* row(int r) override;
    void done(int r) override;
    // Moves the images made for list 0 or 1 into `into`, replacing those of the same slots.
    void take(int list, ImageList& into);

private:
    const ListRows& layout_;
    const DibImage& form_;
    std::vector<DibImage> made_;  // by place
    std::vector<uint8_t> scratch_;
};
