// BH7: the palette colour bitmap of the 320-pixel modules, which is also the module's
// load-picture command. A 16-byte header (ESC 'u' 'l', u16 x, u16 y, 'B' 'H' '7', u16 width,
// u16 height, bits per pixel 1/4/8/16, palette count), the palette as red, green, blue (4 and
// 8 bits only; a count of 0 means 256 for 8 bits), then height rows of
// (width * bpp + 7) / 8 bytes, top row first, packed as in a DIB row, without padding.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"
#include "imaging/formats/modbmp_block.h"

constexpr size_t BH7_HEADER_SIZE = 16;

// A BH7 file image as found in memory (points into the caller's bytes).
struct Bh7Bitmap {
    uint16_t x = 0;  // placement; written 0, not used by the reader
    uint16_t y = 0;
    int width = 0;
    int height = 0;
    int bpp = 0;                       // 1, 4, 8 or 16
    int entries = 0;                   // palette entries stored (4 and 8 bits), else 0
    std::span<const uint8_t> palette;  // entries * 3 bytes: red, green, blue
    size_t row_bytes = 0;
    std::span<const uint8_t> rows;  // height * row_bytes bytes
};

// Bytes of one BH7 row: (width * bpp + 7) / 8.
inline size_t bh7_row_bytes(int width, int bpp)
{
    return (size_t(width) * size_t(bpp) + 7) / 8;
}

// True when the bytes begin as a BH7 file image: ESC 'u' 'l', x, y and "BH7".
inline bool bh7_is_command(std::span<const uint8_t> f)
{
    return f.size() >= 10 && f[0] == 27 && f[1] == 'u' && f[2] == 'l' && f[7] == 'B' &&
           f[8] == 'H' && f[9] == '7';
}

// Checks a file image: a complete header, the signature "BH7" at bytes 7..9, bpp 1, 4, 8 or 16,
// at most 16 palette entries for 4 bits, sides of at least 1 and the exact size
// 16 + 3 * entries + height * row bytes. `out` is filled on success.
ImgStatus bh7_parse(std::span<const uint8_t> file, Bh7Bitmap& out);

// Starts a BH7 record in `block`: the header (x and y 0), the palette (`palette_rgb`, 3 bytes
// an entry, for 4 and 8 bits only) and zeroed room for the rows, which the caller fills from
// block.first_data() on; row_bytes = the BH7 row size. The one builder of the record for the
// picture encoder and the simulators' picture import. 0 for sides outside 1..65535, a depth
// other than 1, 4, 8, 16 or a palette that does not fit the depth (block empty).
ImgStatus bh7_begin_record(EncodedBlock& block, int width, int height, int bpp,
                           std::span<const uint8_t> palette_rgb);

// The first `entries` table entries of a picture as red, green, blue bytes.
std::vector<uint8_t> bh7_palette_rgb(const DibImage& dib, uint32_t entries);

// Decodes a file image into a new picture of the file's depth: 1 bit white, black; 4 and 8
// bits with the file's palette (a 4-bit file without entries gets 16 black ones); 16 bits
// RGB565. `dib` is released first and stays empty on failure.
ImgStatus bh7_decode(std::span<const uint8_t> file, DibImage& dib);

// Reads a .BH7 file; as bh7_decode (READ when the file cannot be read).
ImgStatus bh7_read(DibImage& dib, const std::string& path);

// Encodes a 1-, 4-, 8- or 16-bit picture: the palette count is the picture's colour count
// (256 becomes 0), the rows are copied as they stand; 1-bit rows get a set bit for each pixel
// of the darker table entry. 0 for other depths (block empty).
ImgStatus bh7_encode(const DibImage& dib, EncodedBlock& block);

// Encodes and writes a .BH7 file; fails when encoding or writing failed.
ImgStatus bh7_write(const DibImage& dib, const std::string& path);
