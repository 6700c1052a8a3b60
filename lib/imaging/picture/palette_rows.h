// The colour machinery of palette.cpp and keycolour.cpp on rows (bgr_rows.h): what the
// picture operations and the whole-list operations share.
#pragma once

#include <vector>

#include "imaging/picture/bgr_rows.h"
#include "imaging/picture/palette.h"

// dib_count_colours on rows (no 1-bit shortcut).
uint32_t rows_count_colours(const BgrRows& rows, uint8_t* table, int stop);

// Fills target's table entries 0..n-1 from the colours of the rows (mode 16: colours taken at
// RGB565 precision). Returns how many entries came from the rows; -1 when memory is short or
// n does not fit the target's table (the plain builder takes n from the target).
int palette_build(const BgrRows& rows, DibImage& target, int n, int mode, PaletteBuilder builder);

// dib_reduce from rows into out: `form` gives the result's depth (1, 4, 8 by its table, 16
// RGB565) and table. With a key, every pixel whose colour is the key then takes the key as
// dib_set_pixel writes it (the first table entry of that colour; none: nothing).
ImgStatus rows_reduce(const BgrRows& rows, const DibImage& form, RowsOut& out,
                      const BgrTriple* key);

// The table dib_min_palette gives the rows: their colours in the order met, or, with `own` (a
// palette picture the rows are read from), its own used entries in its table order. Returns
// the colour count as dib_count_colours with the stop flag (0 when memory is short, 257 for
// more than 256); the table is filled only up to 256.
uint32_t min_palette_table(const BgrRows& rows, const DibImage* own, std::vector<BgrTriple>& table);

// Writes each pixel of the rows as the index of its colour in form's table (every colour of
// the rows is in it).
void rows_index_colours(const BgrRows& rows, const DibImage& form, RowsOut& out);

// A colour that no pixel of the rows uses, compared at RGB565 precision, as
// dib_free_key_colour finds it.
ImgStatus rows_free_key_colour(const BgrRows& rows, BgrTriple& out, KeySearch search);

// The colour dib_free_key_colour would choose for pixels whose RGB565 values are those marked
// nonzero in `used` (65536 entries).
ImgStatus used_free_key_colour(const std::vector<uint8_t>& used, BgrTriple& out, KeySearch search);
