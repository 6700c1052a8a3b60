// The monochrome picture the EEPROM modules store (the BLH layout): width and height bytes,
// then height rows of (width + 7) / 8 bytes, top row first, leftmost dot in bit 7, a set bit
// is ink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture/img_error.h"

// The stored size of a width x height picture.
size_t blh_size(int32_t width, int32_t height);

// True when the file's length is exactly that of a BLH picture of the sides in its first two
// bytes (both non-zero).
bool blh_is_ready(std::span<const uint8_t> file);

// A 1-bit BMP file (whole, as read) as a monochrome picture: the darker palette entry is ink
// (entry 0 when both are equally bright). Sides must be 1..255. Fails, saying why, when the
// file is no readable 1-bit BMP of that size (target then empty).
ImgStatus blh_from_bmp1(std::span<const uint8_t> file, std::vector<uint8_t>& target);
