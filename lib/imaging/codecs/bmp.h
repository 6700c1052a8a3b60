// Windows bitmap files (.BMP, and .RLE for run-length compressed ones).
//
// Reading normalises what the module formats need: monochrome pictures with entry 0 white and
// entry 1 black, no compression, 16-bit pictures as RGB565, no 32-bit pictures. Every header
// field is checked before use; a bad file fails with its reason and an empty picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/dib.h"

// How bmp_decode reads a file.
struct BmpReadOptions {
    bool alpha_step = false;    // transparent pixels of 32-bit files get a free key colour
    int alpha_threshold = 128;  // alpha below it makes a pixel transparent
    // false: 32-bit pixels by their masks (bit fields; standard blue, green, red, spare or
    // alpha; alpha first when the alpha mask of a version 4 or 5 header is 0x000000FF), and the
    // alpha step only for files whose header names an alpha mask. true: every 32-bit file is
    // blue, green, red, alpha whatever its header says, and the alpha step runs on all of them.
    // 16-bit files with masks other than RGB565 (RGB555, ARGB4444, ...) are read by their
    // masks either way.
    bool fixed_bgra = false;
    ImgLimits limits;  // the largest picture taken (TOO_LARGE beyond it)
};

// What the alpha step decided (transparent = 1 and key when it gave pixels a key colour).
struct BmpKeyResult {
    int transparent = 0;
    BgrTriple key;
};

// Decodes a whole BMP file held in memory into dib; dib stays empty on failure.
ImgStatus bmp_decode(std::span<const uint8_t> file, DibImage& dib, const BmpReadOptions& options,
                     BmpKeyResult* key);

// Decodes a BMP file held in memory into slot 1 of the list (emptied first; the caller sets
// count and first) with the alpha step, whatever options.alpha_step says: a 32-bit picture
// with transparent pixels sets the list's transparent flag and key. Slot 1 stays empty on
// failure.
ImgStatus bmp_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const BmpReadOptions& options = {});

// bmp_load_bytes of the file at path (READ when it cannot be read).
ImgStatus bmp_load(ImageList& list, const std::string& path, const BmpReadOptions& options = {});

// Reads a file into dib (emptied first); no alpha step.
ImgStatus bmp_read(DibImage& dib, const std::string& path);

// Decodes an RLE8 or RLE4 picture whose codes follow its table in the block into the
// uncompressed picture (biCompression 0). Codes that would fall outside the picture write
// nothing; pixels the codes skip are index 0. Fails (dib unchanged) when it is not an RLE
// picture, when the codes end before the picture is complete (neither the end-of-bitmap code
// nor the top row reached: TRUNCATED, before anything picture-sized is made) or memory is
// short.
ImgStatus bmp_rle_decode(DibImage& dib);

// The whole file image of a picture: 14-byte file header and the block as it is (32-bit
// pictures: see bmp_write).
ImgStatus bmp_encode(const DibImage& dib, std::vector<uint8_t>& file);

// Writes the picture at its own depth; fails when it cannot be written completely. 32-bit
// pictures are written in the standard layout (blue, green, red, alpha), with a version 4
// header naming the alpha mask when the picture has any alpha.
ImgStatus bmp_write(const DibImage& dib, const std::string& path);
