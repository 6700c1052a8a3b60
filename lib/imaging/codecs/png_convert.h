// Whole rows of 8-bit colour samples turned into blue, green, red pixels: the inner loops of
// the PNG reader's conversion, with SSSE3 byte shuffles where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/picture/dib.h"

// count pixels of red, green, blue to blue, green, red.
void png_rgb8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count);

// count pixels of 16-bit red, green, blue (high byte first) to the high bytes' blue, green,
// red.
void png_rgb16_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count);

// count 16-bit samples (high byte first) to their high bytes.
void png_high_bytes(const uint8_t* samples, uint8_t* out, uint32_t count);

// count pixels of red, green, blue, alpha to blue, green, red; the pixels whose alpha is
// below threshold set their bit in `clear` (bit first + k for pixel k, 64 bits a word).
// True when a pixel matches `watch` at RGB565 precision.
bool png_rgba8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count, int threshold,
                      uint64_t* clear, size_t first, BgrTriple watch);

// count pixels of grey, alpha to blue, green, red, as png_rgba8_to_bgr does.
bool png_ga8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count, int threshold,
                    uint64_t* clear, size_t first, BgrTriple watch);

// The largest palette index in `bytes` bytes of 8-bit indices, or of 4-bit ones two a byte
// (bpp 4).
unsigned png_largest_index(const uint8_t* row, size_t bytes, int bpp);
