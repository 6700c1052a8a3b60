// Shared pieces of the monochrome module formats (BLH, BLV, the BLG planes, source export):
// the short/long header, the ink rule and packing 1-bit pictures into top-first bit rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/picture/dib.h"

constexpr uint8_t MODBMP_ESC = 0x1B;
constexpr size_t MODBMP_SHORT_HEADER = 2;  // width, height
constexpr size_t MODBMP_LONG_HEADER = 7;   // ESC 'U' 'L', x, y, width, height
constexpr int MODBMP_MAX_SIDE = 255;       // a side must fit the header byte

// The header of a BLH or BLV file.
struct MonoHeader {
    int width = 0;
    int height = 0;
    size_t header_size = 0;  // MODBMP_SHORT_HEADER or MODBMP_LONG_HEADER
    bool long_form = false;
    uint8_t x = 0;  // placement of the long form; carried, never used
    uint8_t y = 0;
};

// Reads the header at the start of `file`: the long form when the file starts with ESC 'U'
// 'L', else the short form. TRUNCATED when the file is shorter than its header, HEADER when a
// side is 0.
ImgStatus modbmp_mono_header(std::span<const uint8_t> file, MonoHeader& out);

// Bytes of one horizontal bit row: (width + 7) / 8.
inline size_t modbmp_row_bytes(int width)
{
    return (size_t(width) + 7) / 8;
}

// The byte with its bit order reversed (bit 7 <-> bit 0).
uint8_t modbmp_reverse_bits(uint8_t v);

// The failure of a format recognised by its exact size: TRUNCATED when the file is shorter
// than the size its header gives, else NOT_FORMAT.
inline ImgStatus modbmp_size_mismatch(size_t have, size_t need)
{
    return have < need ? ImgError::TRUNCATED : ImgError::NOT_FORMAT;
}

// 1 when the picture can be written as BLH or BLV: 1 bit, sides 1..255.
int modbmp_mono_fits(const DibImage& dib);

// Which index of a 1-bit picture is ink: the darker table entry (brightness R + G + B); index 1
// when neither is darker, as in the library's own white, black pictures.
int modbmp_ink_index(const DibImage& dib);

// Packs a 1-bit picture into height rows of (width + 7) / 8 bytes, top row first: a set bit is
// an ink pixel, the leftmost pixel is bit 7 (bit 0 with `mirror`), bits past the width are 0.
// `out` holds height * modbmp_row_bytes(width) bytes.
void modbmp_pack_rows(const DibImage& dib, bool mirror, uint8_t* out);
// The same with the ink index given (0 or 1).
void modbmp_pack_rows_ink(const DibImage& dib, int ink, bool mirror, uint8_t* out);

// The reverse: a new 1-bit picture (white, black; 2500 pixels per metre) of width x height
// from such rows; a set bit becomes index 1, bits past the width are ignored. Fails when the
// picture cannot be made.
ImgStatus modbmp_unpack_rows(const uint8_t* rows, int width, int height, bool mirror,
                             DibImage& dib);

// Horizontal rows <-> vertical bands: band b holds one byte per column for rows 8b..8b+7,
// bit k = row 8b + k. `bands` holds width * ((height + 7) / 8) bytes.
void modbmp_rows_to_bands(const uint8_t* rows, int width, int height, uint8_t* bands);
void modbmp_bands_to_rows(const uint8_t* bands, int width, int height, uint8_t* rows);
