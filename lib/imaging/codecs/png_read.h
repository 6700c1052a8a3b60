// Reading PNG files into pictures.
//
// A file becomes a DibImage at the smallest depth that holds it: 1, 4 or 8 bits with a
// colour table for grey and palette files, 24 bits for colour and alpha files. Transparency
// (a tRNS chunk or an alpha channel) becomes a key colour: an alpha below the threshold makes
// a pixel transparent. With the gamma switch set, a gAMA chunk is applied to the colours.
// The threshold, the gamma switch and the rules where programs' readers differ are the
// caller's PngReadOptions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/codecs/png_to_dib.h"

// The work a decode did, for checking that it stays bounded.
struct PngWork {
    uint64_t inflated = 0;  // bytes of image data inflated
    int attempts = 0;       // IEND chunks at which the picture was tried
};

// Decodes the PNG file held in memory into dib; transparent and key receive the transparency.
// Fails when the file is not a PNG (NOT_FORMAT), is damaged (a bad CRC or broken image data:
// CORRUPT; cut short: TRUNCATED), holds values outside what the format allows (HEADER), passes
// the limits (TOO_LARGE), or memory runs out. dib is replaced only on success; work (optional)
// receives what the decode cost.
ImgStatus png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent,
                     BgrTriple& key, const PngReadOptions& options = {}, PngWork* work = nullptr);

// png_decode of the file at path (READ when it cannot be read).
ImgStatus png_read(DibImage& dib, int16_t& transparent, BgrTriple& key,
                   const PngReadOptions& options, const std::string& path);

// Clears slot 1 of the list and reads the file into it (the caller sets count and first),
// setting the list's transparent flag and key.
ImgStatus png_load(ImageList& list, const std::string& path, const PngReadOptions& options = {});
