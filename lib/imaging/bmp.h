// Windows bitmap files (.BMP, and .RLE for run-length compressed ones).
//
// Reading normalises what the module formats need: monochrome pictures with entry 0 white and
// entry 1 black, no compression, 16-bit pictures as RGB565, no 32-bit pictures. Every header
// field is checked before use; a bad file gives 0 and an empty picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/dib.h"

constexpr uint32_t BMP_FILE_HEADER_SIZE = 14;

// How 32-bit files are read.
enum class BmpVariant {
    // 32-bit pixels by their masks: bit fields, standard blue, green, red, spare or alpha
    // (bytes 0-3), or alpha first (byte 0) when the alpha mask of a version 4 or 5 header is
    // 0x000000FF. bmp_load runs the alpha step on every file whose header names an alpha mask.
    // 16-bit files with masks other than RGB565 (RGB555, ARGB4444, ...) are read by them.
    Standard,
    // The hardcopy viewer's and instrument designer's reading: every 32-bit file is blue,
    // green, red, alpha, and bmp_load runs the alpha step on all of them.
    Hardcopy,
};

struct BmpReadOptions {
    bool alpha_step = false;    // bmp_load: transparent pixels get a free key colour
    int alpha_threshold = 128;  // alpha below it makes a pixel transparent
    BmpVariant variant = BmpVariant::Standard;
};

// What the alpha step decided (transparent = 1 and key when it gave pixels a key colour).
struct BmpKeyResult {
    int transparent = 0;
    BgrTriple key;
};

// Decodes a whole BMP file held in memory. 1 with the picture in dib; 0 with dib empty.
int bmp_decode(std::span<const uint8_t> file, DibImage& dib, const BmpReadOptions& options,
               BmpKeyResult* key);

// Reads a file into slot 1 of the list (the caller sets count and first); 32-bit pictures
// with alpha set the list's transparent flag and key. 0: failure, slot 1 empty.
int bmp_load(ImageList& list, const std::string& path, int alpha_threshold,
             BmpVariant variant = BmpVariant::Standard);

// Reads a file into dib (emptied first); no alpha step.
int bmp_read(DibImage& dib, const std::string& path);

// Decodes an RLE8 or RLE4 picture whose codes follow its table in the block into the
// uncompressed picture (biCompression 0). Codes that would fall outside the picture write
// nothing. 0 (dib unchanged) when it is not an RLE picture or memory is short.
int bmp_rle_decode(DibImage& dib);

// The whole file image of a picture: 14-byte file header and the block as it is (32-bit
// pictures: see bmp_write).
int bmp_encode(const DibImage& dib, std::vector<uint8_t>& file);

// Writes the picture at its own depth. 0 when it cannot be written completely. 32-bit
// pictures are written in the standard layout (blue, green, red, alpha), with a version 4
// header naming the alpha mask when the picture has any alpha.
int bmp_write(const DibImage& dib, const std::string& path);
