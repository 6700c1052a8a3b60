// BLH: the monochrome modules' horizontal bitmap. A short header (width, height) or a long
// one (ESC 'U' 'L', x, y, width, height), then `height` rows of (width + 7) / 8 bytes, top row
// first, leftmost pixel in bit 7 (bit 0 in the mirrored variant), a set bit is ink.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"
#include "imaging/formats/modbmp_mono.h"

// A BLH file image as found in memory (points into the caller's bytes).
struct BlhBitmap {
    MonoHeader header;
    size_t row_bytes = 0;
    std::span<const uint8_t> rows;  // height * row_bytes bytes
};

// Checks a file image: a complete header, sides of at least 1 and the exact size
// header + height * ((width + 7) / 8). `out` is filled on success.
ImgStatus blh_parse(std::span<const uint8_t> file, BlhBitmap& out);

// Decodes a file image into a new 1-bit picture (white, black; ink = index 1). `dib` is
// released first and stays empty on failure.
ImgStatus blh_decode(std::span<const uint8_t> file, int mirror, DibImage& dib);

// Reads a .BLH file; as blh_decode (READ when the file cannot be read).
ImgStatus blh_read(DibImage& dib, const std::string& path, int mirror);

// Encodes a 1-bit picture of sides below 256 with the short header; the block's `option` is
// the mirror flag. row_bytes = (width + 7) / 8. 0 for any other picture (block empty).
ImgStatus blh_encode(const DibImage& dib, EncodedBlock& block);

// Encodes and writes a .BLH file; fails when encoding or writing failed.
ImgStatus blh_write(const DibImage& dib, const std::string& path, int mirror);
