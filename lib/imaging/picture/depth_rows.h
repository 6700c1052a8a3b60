// The depth conversions of depth.h on rows (bgr_rows.h), in two steps: the result's form (its
// depth and table, which may be built from the rows' colours), then the rows mapped onto it.
// A picture's conversion makes the form as large as the picture and writes into it; a
// list's conversion (imglist_set_depth) makes a form of one pixel and writes into the images.
#pragma once

#include "imaging/picture/bgr_rows.h"
#include "imaging/picture/palette.h"

struct DepthJob {
    const BgrRows& rows;
    // The picture the rows are read from, whose depth and table decide some tables (a 1-bit
    // source gives white and black, a 4-bit one going to 8 bits keeps its table); null for
    // rows that stand for 24-bit colours.
    const DibImage* own = nullptr;
    int bpp = 24;  // 1, 4, 8, 16 or 24
    // The palette mode of 4 and 8 bits (16: RGB565 entries, 24: 24-bit entries); for 16 bits,
    // nonzero: error diffusion.
    int mode = 0;
    const DibImage* model = nullptr;  // 4 and 8 bits: its table (null: none)
    // 4, 8 and 16 bits: the key colour kept where the rows hold it (16 bits: with diffusion
    // only). 1 bit takes rows whose key has already been made white.
    const BgrTriple* key = nullptr;
    PaletteBuilder builder = PaletteBuilder::Standard;
};

// A cleared picture of width x height with the result's depth and table into form (replaced
// only on success). Fails without memory or when the table cannot be made.
ImgStatus depth_form(const DepthJob& job, int32_t width, int32_t height, DibImage& form);

// The rows mapped onto form's depth and table, into out.
ImgStatus depth_map(const DepthJob& job, const DibImage& form, RowsOut& out);

// Whether a plain 24-bit picture (40-byte header, no table) can be taken to RGB565 without
// diffusion within its own block: its 16-bit rows must not overtake the 24-bit rows not yet
// read (pictures from about a dozen dots across).
bool dib_rgb565_fits_within(const DibImage& dib);

// That conversion, for a picture dib_rgb565_fits_within accepts; `row` holds one 24-bit row.
// The block keeps its capacity; nothing is allocated and nothing can fail.
void dib_rgb565_within(DibImage& dib, uint8_t* row);
