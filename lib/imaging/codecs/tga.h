// Targa files (.TGA): colour-mapped, true-colour and grey pictures, uncompressed (image types
// 1, 2, 3) or run-length coded (9, 10, 11), of 8, 16, 24 or 32 bits per pixel.
//
// 8-bit pictures get their colour map (entries from the map's first entry on) or, without a
// map, a grey table; 16-bit pictures (5-5-5) become RGB565 pictures like every 16-bit picture
// of the library; 32-bit pictures become 24-bit ones whose transparent pixels (alpha below
// the threshold) take a key colour that no pixel uses.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"

constexpr int TGA_HEADER_SIZE = 18;

// How a Targa file is read.
struct TgaReadOptions {
    int alpha_threshold = 128;  // 32-bit pictures: alpha below it makes a pixel transparent
    bool min_palette = true;    // tga_load: 8-bit pictures reduced to the colours they use
    ImgLimits limits;           // the largest picture taken (TOO_LARGE beyond it)
};

// Decodes a Targa file held in memory into dib. transparent and key receive the key colour of
// a 32-bit picture (set whenever a colour no pixel uses was found; 0 otherwise). Fails (dib
// empty) for an unknown image type or depth, a colour map that is not 24-bit, starts beyond its
// length or has more than 256 entries, sizes of 0 or below (HEADER), a picture beyond the
// limits (TOO_LARGE), a file shorter than its header announces (TRUNCATED), or short memory.
ImgStatus tga_decode_bytes(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent,
                           BgrTriple& key, const TgaReadOptions& options = {});

// The same on the file at path (READ when it cannot be read; dib empty and transparent 0).
ImgStatus tga_decode(DibImage& dib, int16_t& transparent, BgrTriple& key,
                     const TgaReadOptions& options, const std::string& path);

// Decodes a Targa file held in memory into slot 1 of the list (the caller sets count and
// first), setting the list's transparent flag and key; an 8-bit picture is then reduced to the
// colours it uses (dib_min_palette) unless options.min_palette is off. Slot 1 stays empty on
// failure.
ImgStatus tga_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const TgaReadOptions& options = {});

// tga_load_bytes of the file at path.
ImgStatus tga_load(ImageList& list, const std::string& path, const TgaReadOptions& options = {});
