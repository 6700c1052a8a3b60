// The PNG file layout shared by the reader and the writer: signature, chunk types, big-endian
// fields, row lengths and the colour-type/depth pairs the format allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture/img_error.h"

constexpr uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// A chunk type as one 32-bit word in file order ("IHDR" -> 0x49484452).
constexpr uint32_t png_chunk_type(const char (&letters)[5])
{
    return uint32_t(uint8_t(letters[0])) << 24 | uint32_t(uint8_t(letters[1])) << 16 |
           uint32_t(uint8_t(letters[2])) << 8 | uint32_t(uint8_t(letters[3]));
}

constexpr uint32_t PNG_IHDR = png_chunk_type("IHDR");
constexpr uint32_t PNG_PLTE = png_chunk_type("PLTE");
constexpr uint32_t PNG_TRNS = png_chunk_type("tRNS");
constexpr uint32_t PNG_GAMA = png_chunk_type("gAMA");
constexpr uint32_t PNG_IDAT = png_chunk_type("IDAT");
constexpr uint32_t PNG_IEND = png_chunk_type("IEND");

// Colour types.
constexpr int PNG_GREY = 0;
constexpr int PNG_RGB = 2;
constexpr int PNG_PALETTE = 3;
constexpr int PNG_GREY_ALPHA = 4;
constexpr int PNG_RGBA = 6;

constexpr size_t PNG_IHDR_LENGTH = 13;
constexpr size_t PNG_MAX_PALETTE = 256;

inline uint32_t png_get_u32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void png_put_u32(uint8_t* p, uint32_t value)
{
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// Samples per pixel of a colour type (1 for grey and palette).
int png_channels(int colour_type);

// Bytes of one row without its filter byte: (width * depth + 7) / 8 per channel. 64-bit, so
// no width of the file can make it wrap.
uint64_t png_row_bytes(int colour_type, int depth, uint64_t width);

// Bytes per complete pixel for filtering (1 for depths below 8).
int png_pixel_bytes(int colour_type, int depth);

// True for the colour-type and depth pairs the PNG format allows.
bool png_type_depth_allowed(int colour_type, int depth);

// CRC-32 of a chunk's type letters and data.
uint32_t png_chunk_crc(uint32_t type, std::span<const uint8_t> data);

// One chunk of a file held in memory; data points into the file.
struct PngChunk {
    uint32_t type = 0;
    std::span<const uint8_t> data;
};

// Reads the chunk at pos and advances pos behind it. TRUNCATED when fewer than 12 bytes remain
// or the data would run past the end, CORRUPT when the stored CRC differs.
ImgStatus png_read_chunk(std::span<const uint8_t> file, uint64_t& pos, PngChunk& chunk);

// Appends one chunk (length, type, data, CRC) to out.
void png_write_chunk(std::vector<uint8_t>& out, uint32_t type, std::span<const uint8_t> data);
