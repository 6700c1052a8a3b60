// BLG: the grey bitmap of the electronic-paper modules. An 8-byte header (2 reserved bytes,
// plane count, mask flag, u16 width, u16 height), then the planes, each height rows of
// (width + 7) / 8 bytes, top row first, leftmost pixel in bit 7: the transparency mask first
// when the flag is 1 (set = opaque), then data plane 1 and, for four grey levels, data plane 2.
// Grey value v = plane-1 bit + 2 * plane-2 bit: 3 black, 2 dark grey, 1 light grey, 0 white.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"

constexpr size_t BLG_HEADER_SIZE = 8;

// A BLG file image as found in memory (points into the caller's bytes).
struct BlgBitmap {
    int planes = 0;  // planes in the file, the mask included
    int mask = 0;    // 1: the first plane is the transparency mask
    int width = 0;
    int height = 0;
    size_t row_bytes = 0;
    size_t plane_size = 0;          // height * row_bytes
    std::span<const uint8_t> data;  // planes * plane_size bytes, mask plane first

    int data_planes() const { return planes - mask; }
    // Plane i in file order (0 = the mask when there is one).
    std::span<const uint8_t> plane(int i) const
    {
        return data.subspan(size_t(i) * plane_size, plane_size);
    }
};

// Checks a file image: a complete header, mask flag 0 or 1, one or two data planes, sides of
// at least 1 and the exact size 8 + planes * height * ((width + 7) / 8). `out` is filled on
// success.
ImgStatus blg_parse(std::span<const uint8_t> file, BlgBitmap& out);

// Decodes a file image into slot 1 of `list` (first = 1, count = 1): two colours without a
// mask give a 1-bit picture (black, white; a set file bit is black), otherwise a 4-bit picture
// (black, [grey 85, grey 170,] white[, green]); with a mask the transparent pixels take the
// green entry and the list becomes transparent with the key green. Slot 1 is empty on failure.
ImgStatus blg_decode(std::span<const uint8_t> file, ImageList& list);

// Reads a .BLG file into slot 1 of the list; as blg_decode (READ when the file cannot be read).
ImgStatus blg_read(ImageList& list, const std::string& path);

// Encodes a 1- or 4-bit picture. 1 bit: the ink pixels (the darker table entry) set data plane
// 1. 4 bits: each pixel's grey (R + G + B) / 3 below 42 is black, below 128 dark grey, below 212
// light grey, else white. With a key colour (or null) a mask plane comes first: a pixel of the
// key colour is transparent (no bits), every other pixel is marked opaque; with a mask, a second
// data plane equal to the first (only black and white) is dropped. 0 for other pictures.
ImgStatus blg_encode(const DibImage& dib, EncodedBlock& block, const BgrTriple* key);

// Encodes and writes a .BLG file; fails when encoding or writing failed.
ImgStatus blg_write(const DibImage& dib, const std::string& path, const BgrTriple* key);
