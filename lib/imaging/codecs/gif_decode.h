// Reading GIF files (87a and 89a) into their images: gif_decode_bytes collects every image of
// the file with its own colour table, position and the graphic-control values in force;
// gif_load_bytes (gif_load.h) turns that into a picture list.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

constexpr int GIF_MAX_FRAMES = 256;
// Bound on the pixels of all images of one file together, checked before each allocation
// (a few bytes of LZW codes may announce far larger pictures).
constexpr uint64_t GIF_MAX_TOTAL_PIXELS = uint64_t(1) << 27;

// One image of the file as decoded.
struct GifFrame {
    DibImage picture;   // 1, 4 or 8 bits with the image's colour table
    uint16_t left = 0;  // position on the logical screen
    uint16_t top = 0;
    uint16_t delay = 0;        // hundredths of a second
    uint16_t disposal = 0;     // 0..7
    int32_t transparent = -1;  // colour index, -1 for none
};

struct GifFrames {
    uint16_t count = 0;  // images read, at most GIF_MAX_FRAMES (= frames.size())
    uint16_t screen_width = 0;
    uint16_t screen_height = 0;
    BgrTriple background;  // global table's entry at the background index; black without one
    std::vector<GifFrame> frames;
    uint64_t codes = 0;  // LZW codes expanded: the work the image data cost
};

// How a GIF file is read.
struct GifReadOptions {
    ImgLimits limits;  // the largest image taken (TOO_LARGE beyond it)
};

// Reads the GIF file held in memory into the record (also with no image at all). Fails when
// the file is not a GIF, holds an image beyond the limits, or memory ran out. Images whose
// data are broken keep what decoded (the rest of the picture is index 0); an image without
// any colour table ends reading with an empty record.
ImgStatus gif_decode_bytes(std::span<const uint8_t> file, GifFrames& frames,
                           const GifReadOptions& options = {});
