// Reading PNG files into pictures.
//
// A file becomes a DibImage at the smallest depth that holds it: 1, 4 or 8 bits with a
// colour table for grey and palette files, 24 bits for colour and alpha files. Transparency
// (a tRNS chunk or an alpha channel) becomes a key colour: an alpha below the threshold makes
// a pixel transparent. With the gamma switch set, a gAMA chunk is applied to the colours.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imaging/dib.h"
#include "imaging/png_to_dib.h"

// Reads the PNG file at path into dib; transparent and key receive the transparency.
// 1 on success; 0 when the file cannot be read, is not a PNG, is damaged (bad CRC, cut
// short, broken image data), holds values outside what the format allows, or memory runs
// out. dib is replaced only on success.
int png_read(DibImage& dib, int16_t& transparent, BgrTriple& key, int alpha_threshold, int gamma,
             const std::string& path, PngProgram program = PngProgram::Standard);

// The work a decode did, for checking that it stays bounded.
struct PngWork {
    uint64_t inflated = 0;  // bytes of image data inflated
    int attempts = 0;       // IEND chunks at which the picture was tried
};

// The same on a file already in memory; work (optional) receives what it cost.
int png_decode(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent, BgrTriple& key,
               int alpha_threshold, int gamma, PngProgram program = PngProgram::Standard,
               PngWork* work = nullptr);

// Clears slot 1 of the list and reads the file into it, setting the list's transparent flag
// and key. The threshold and gamma switch are the calling program's settings.
int png_load(ImageList& list, const std::string& path, int alpha_threshold, int gamma,
             PngProgram program = PngProgram::Standard);
