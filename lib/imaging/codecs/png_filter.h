// Undoing the PNG row filters.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int PNG_FILTER_NONE = 0;
constexpr int PNG_FILTER_SUB = 1;
constexpr int PNG_FILTER_UP = 2;
constexpr int PNG_FILTER_AVERAGE = 3;
constexpr int PNG_FILTER_PAETH = 4;

// Undoes filter `filter` of one row of `length` bytes in place. prev is the previous row
// after its own unfiltering (all zeros for the first row of an image or pass); p is the
// number of bytes per complete pixel (1 for depths below 8). Filter values above 4 leave the
// row as it is. All sums are modulo 256.
void png_unfilter_row(const uint8_t* prev, uint8_t* row, size_t length, int p, int filter);

// Which code undoes the filters: the fastest this processor runs (SSE4.1 where it has it),
// the baseline that every x86-64 processor runs (SSE2), or plain C++. png_unfilter_row takes
// the fastest; the others are there so that every path can be tested on any machine.
enum class PngFilterCode { Fastest, Baseline, Plain };
void png_unfilter_row_with(PngFilterCode code, const uint8_t* prev, uint8_t* row, size_t length,
                           int p, int filter);

// Undoes the Paeth filter of two consecutive rows (row2 lies below row1) at once, which the
// fastest code does nearly twice as fast as one row after the other. False when it cannot
// here (pixel size, row length, processor or code): nothing was changed then.
bool png_unfilter_paeth_pair(PngFilterCode code, const uint8_t* prev, uint8_t* row1, uint8_t* row2,
                             size_t length, int p);
