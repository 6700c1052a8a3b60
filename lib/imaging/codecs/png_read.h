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

// Reads the PNG file at path into dib; transparent and key receive the transparency. Fails
// when the file cannot be read, is not a PNG (NOT_FORMAT), is damaged (a bad CRC or broken
// image data: CORRUPT; cut short: TRUNCATED), holds values outside what the format allows
// (HEADER), passes the limits (TOO_LARGE), or memory runs out. dib is replaced only on success.
ImgStatus png_read(DibImage& dib, int16_t& transparent, BgrTriple& key,
                   const PngReadOptions& options, const std::string& path);

// The work a decode did, for checking that it stays bounded.
struct PngWork {
    uint64_t inflated = 0;  // bytes of image data inflated
    int attempts = 0;       // IEND chunks at which the picture was tried
};

// The same on a file already in memory; work (optional) receives what it cost.
ImgStatus png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent,
                     BgrTriple& key, const PngReadOptions& options = {}, PngWork* work = nullptr);

// Clears slot 1 of the list and reads the file into it, setting the list's transparent flag
// and key.
ImgStatus png_load(ImageList& list, const std::string& path, const PngReadOptions& options = {});
