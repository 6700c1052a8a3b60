/*
 * Frames PNG chunks in memory and derives row and pixel sizes from colour type and depth. Reader
 * and writer share one CRC routine over type and data. The reader walks a file through a position
 * the caller keeps, while the writer appends to the caller's buffer.
 */
#include "imaging/codecs/png_format.h"

#include <algorithm>

#include <isa-l/crc.h>

#include "imaging/codecs/png_vector.h"

int png_channels(int colour_type)
{
    switch (colour_type) {
    case PNG_RGB: return 3;
    case PNG_GREY_ALPHA: return 2;
    case PNG_RGBA: return 4;
    default: return 1;
    }
}

uint64_t png_row_bytes(int colour_type, int depth, uint64_t width)
{
    // Only single-channel rows can need padding, as the other types allow just depths 8 and 16: 10
    // grey pixels of 1 bit give 17 / 8 = 2 bytes.
    return (width * uint64_t(depth) + 7) / 8 * uint64_t(png_channels(colour_type));
}

int png_pixel_bytes(int colour_type, int depth)
{
    return (depth + 7) / 8 * png_channels(colour_type);
}

bool png_type_depth_allowed(int colour_type, int depth)
{
    switch (colour_type) {
    case PNG_GREY: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case PNG_PALETTE: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case PNG_RGB:
    case PNG_GREY_ALPHA:
    case PNG_RGBA: return depth == 8 || depth == 16;
    default: return false;
    }
}

uint32_t png_chunk_crc(uint32_t type, std::span<const uint8_t> data)
{
    // The chunk CRC is the CRC-32 of zlib and gzip; ISA-L computes it with carry-less
    // multiplication, many times faster than a table.
    uint8_t letters[4];
    png_put_u32(letters, type);
    uint32_t crc = crc32_gzip_refl(0, letters, 4);
    // The first result seeds this call, so letters and data count as one run.
    crc = crc32_gzip_refl(crc, data.data(), data.size());
    png_vector_settle();
    return crc;
}

ImgStatus png_read_chunk(std::span<const uint8_t> file, uint64_t& pos, PngChunk& chunk)
{
    uint64_t size = file.size();
    // Ruling out pos > size first keeps the unsigned subtraction from wrapping.
    if (pos > size || size - pos < 12)
        return ImgError::TRUNCATED;
    const uint8_t* p = file.data() + pos;
    uint64_t length = png_get_u32(p);
    if (length > size - pos - 12)
        return ImgError::TRUNCATED;
    chunk.type = png_get_u32(p + 4);
    chunk.data = file.subspan(size_t(pos + 8), size_t(length));
    uint32_t stored = png_get_u32(p + 8 + length);
    // Moved before the CRC test: CORRUPT leaves pos behind the chunk, TRUNCATED leaves it
    // unchanged.
    pos += length + 12;
    if (png_chunk_crc(chunk.type, chunk.data) != stored)
        return {ImgError::CORRUPT, "a chunk fails its CRC"};
    return {};
}

void png_write_chunk(std::vector<uint8_t>& out, uint32_t type, std::span<const uint8_t> data)
{
    size_t at = out.size();
    // This may move the buffer, so data must not point into out.
    out.resize(at + 12 + data.size());
    uint8_t* p = out.data() + at;
    png_put_u32(p, uint32_t(data.size()));
    png_put_u32(p + 4, type);
    if (!data.empty())
        std::copy(data.begin(), data.end(), p + 8);
    png_put_u32(p + 8 + data.size(), png_chunk_crc(type, data));
}
