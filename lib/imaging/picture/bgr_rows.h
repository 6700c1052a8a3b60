// Pictures read and written one storage row at a time. The operations that visit every pixel
// (colour counts, palettes, key colours, error diffusion) take their rows from a BgrRows and
// give their results to a RowsOut, so that the images of a list can pass through them one after
// another as if they were one picture (list_rows.h), without that picture ever being made.
#pragma once

#include <cstdint>

#include "imaging/picture/dib.h"

// A source of rows as blue, green, red triples, storage rows 0 (the bottom row) to height - 1.
class BgrRows {
public:
    virtual ~BgrRows() = default;
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Storage row r as width() triples: in the picture itself, or made in `scratch`, which has
    // room for 3 * width() bytes.
    virtual const uint8_t* row(int r, uint8_t* scratch) const = 0;

protected:
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The rows of one picture of any depth: 16 bits as RGB565, or as RGB555 when read_555 is set
// and the picture is not RGB565; a 24-bit picture's own rows.
class DibRows final : public BgrRows {
public:
    DibRows(const DibImage& dib, bool read_555);
    const uint8_t* row(int r, uint8_t* scratch) const override;

private:
    const DibImage& dib_;
    bool read_555_;
};

// A key colour as a picture of d's depth holds it: at RGB565 precision in a 16-bit picture.
inline BgrTriple key_in_picture(const DibImage& d, BgrTriple key)
{
    return d.bpp() == 16 ? rgb565_expand(rgb565_pack(key)) : key;
}

// Every one of the n blue, green, red triples at p that is `from` becomes `to`.
void bgr_row_replace(uint8_t* p, int32_t n, BgrTriple from, BgrTriple to);

// Where a result's rows go, storage rows 0 to height - 1 in that order.
class RowsOut {
public:
    virtual ~RowsOut() = default;
    // The cleared bytes of storage row r (a row of the result's width and depth) to be written.
    virtual uint8_t* row(int r) = 0;
    // Row r is written.
    virtual void done(int r) = 0;
};

// The rows of a picture made for the result (cleared, with its depth and table).
class DibRowsOut final : public RowsOut {
public:
    explicit DibRowsOut(DibImage& dib) : dib_(dib) {}
    uint8_t* row(int r) override { return dib_.storage_row(r); }
    void done(int) override {}

private:
    DibImage& dib_;
};
