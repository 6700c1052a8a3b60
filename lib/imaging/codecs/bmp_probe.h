// The header of a Windows bitmap file read into a record and checked against limits before
// anything picture-sized is made. Every reader of BMP files in the suite starts here: the
// picture reader (bmp_decode) and the compilers' and simulators' picture imports, which add
// their own rules (a module's size and colours) on the record's fields.
//
// The checks run in a fixed order and the first failure is the answer: the file header (the
// signature, the bytes of both headers, the file's length and declared size, where the pixel
// data begin), the picture's sides against the limits, the info header (its size, the depth,
// the compression, the colour table) and last where the pixel rows lie. The record is filled
// whenever the file holds both headers, also when a check fails, so that a caller may apply
// its own rules in its own order.
#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include "imaging/picture/dib.h"

// Bytes of the file header, and of it with the smallest info header the suite reads.
constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;
constexpr uint32_t BMP_HEADERS_SIZE = BMP_FILE_HEADER_SIZE + DIB_HEADER_SIZE;

enum class BmpProbeError {
    NONE,
    NOT_BMP,         // the file does not begin with "BM"
    SHORT,           // fewer bytes than the file header and a 40-byte info header
    FILE_TOO_LARGE,  // more bytes than the limits take
    FILE_SIZE,       // the declared file size is not the file's length
    PIXEL_OFFSET,    // the pixel data would begin at or past the file's end
    EMPTY,           // a width below 1 or a height of 0
    TOO_LARGE,       // a side or the pixel count beyond the limits (or the library's bounds)
    HEADER_SIZE,     // an info header below 40 bytes or reaching past the file's end
    BIT_DEPTH,       // a depth the format or the limits do not take
    COMPRESSION,     // a compression unknown, not of the depth, or not taken by the limits
    PALETTE,         // a colour table larger than the depth holds or the limits take
    PIXEL_DATA,      // the pixel data begin inside the headers or the colour table, or the
                     // rows of an uncompressed picture reach past the file's end
};

// Depths as a set: bit n stands for n bits a pixel.
constexpr uint64_t bmp_depth_bit(int bpp)
{
    return bpp >= 0 && bpp < 64 ? uint64_t(1) << bpp : 0;
}
constexpr uint64_t BMP_DEPTHS_KNOWN = bmp_depth_bit(1) | bmp_depth_bit(4) | bmp_depth_bit(8) |
                                      bmp_depth_bit(16) | bmp_depth_bit(24) | bmp_depth_bit(32);
constexpr bool bmp_depth_in(uint64_t depths, int bpp)
{
    return (depths & bmp_depth_bit(bpp)) != 0;
}

// What a reader takes; the defaults are what the format and the library allow.
struct BmpProbeLimits {
    uint64_t max_file_bytes = std::numeric_limits<uint64_t>::max();
    ImgLimits sides;                     // width, height and pixel count
    uint64_t depths = BMP_DEPTHS_KNOWN;  // a subset of the known depths
    bool uncompressed_only = false;      // else run-length codes and bit-field masks too
    uint32_t max_palette = 256;          // colour-table entries
};

// The header fields of a file, as stored, and what follows from them.
struct BmpHeader {
    uint32_t file_size = 0;     // declared in the file header
    uint32_t pixel_offset = 0;  // where the pixel data begin, from the file's start
    uint32_t header_size = 0;   // of the info header
    int32_t width = 0;
    int32_t height = 0;  // negative: the rows are stored top row first
    uint16_t bpp = 0;
    uint32_t compression = 0;
    uint32_t colours_used = 0;  // 0: as many as the depth holds

    // The number of rows whatever their order (2^31 for the most negative height).
    int64_t rows() const { return height < 0 ? -int64_t(height) : int64_t(height); }
    bool top_down() const { return height < 0; }
    // Bytes of one stored row, padded to a multiple of 4 (0 for a width below 1).
    uint64_t stride() const;
    // Entries of the colour table the header declares: colours_used, or for up to 8 bits as
    // many as the depth holds when it is 0; none above 8 bits.
    uint64_t palette_entries() const;
    // Where the colour table (or the bit-field masks behind a 40-byte header) ends.
    uint64_t table_end() const;
    // The 4-byte entries the file holds between the info header and the pixel data.
    uint32_t table_entries() const;
};

// True when the file begins with the signature "BM".
bool bmp_signature(std::span<const uint8_t> file);

// Reads the headers of file into header (left as it was when the file is not a BMP or is too
// short for them) and checks them against limits.
BmpProbeError bmp_probe(std::span<const uint8_t> file, BmpHeader& header,
                        const BmpProbeLimits& limits = {});
