// The load-picture command of the 320-pixel modules built from a Windows bitmap file held in
// memory: the BH7 record (ESC 'u' 'l', x and y 0, "BH7", ...) that the simulators' picture
// import sends and that the compilers of those modules store. Each returns the picture's
// height, or 0 when the bytes are not a readable bitmap of the expected depth (block empty);
// `why`, when given, then receives the reason.
#pragma once

#include <cstdint>
#include <span>

#include "imaging/formats/modbmp_block.h"

// A 1-bit bitmap -> 1 bit per pixel, no palette, a set bit for each pixel of the darker table
// entry (entry 0 when both are equally bright, brightness R + G + B).
int bmp_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp, ImgStatus* why = nullptr);

// A 4-bit bitmap -> 4 bits per pixel with the bitmap's table as red, green, blue.
int bmp4_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp,
                        ImgStatus* why = nullptr);

// An 8-bit bitmap -> 8 bits per pixel with its table; a table of 16 entries or fewer (fewer
// than 68 bytes in the file) gives 4 bits per pixel instead, two pixels a byte, the first in
// the high nibble.
int bmp8_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp,
                        ImgStatus* why = nullptr);
