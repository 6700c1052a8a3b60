// BLV: the monochrome modules' vertical bitmap. The BLH headers, then (height + 7) / 8 bands
// of 8 rows, top band first; a band holds one byte per column from the left, bit k = the
// band's row k (bit 0 the top row); a set bit is ink.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"
#include "imaging/formats/modbmp_mono.h"

// A BLV file image as found in memory (points into the caller's bytes).
struct BlvBitmap {
    MonoHeader header;
    int band_count = 0;
    std::span<const uint8_t> bands;  // band_count * width bytes
};

// Checks a file image: a complete header, sides of at least 1 and the exact size
// header + width * ((height + 7) / 8). `out` is filled on success.
ImgStatus blv_parse(std::span<const uint8_t> file, BlvBitmap& out);

// Decodes a file image into a new 1-bit picture (white, black; ink = index 1). `dib` is
// released first and stays empty on failure.
ImgStatus blv_decode(std::span<const uint8_t> file, DibImage& dib);

// Reads a .BLV file; as blv_decode (READ when the file cannot be read).
ImgStatus blv_read(DibImage& dib, const std::string& path);

// Encodes a 1-bit picture of sides below 256 with the short header; row_bytes = the band
// count. 0 for any other picture (block empty).
ImgStatus blv_encode(const DibImage& dib, EncodedBlock& block);

// Encodes and writes a .BLV file; fails when encoding or writing failed.
ImgStatus blv_write(const DibImage& dib, const std::string& path);
