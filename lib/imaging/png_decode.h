// The PNG decoder: chunk walk, header checks, and the image rows after inflating, unfiltering
// and de-interlacing. The conversion into a picture is png_to_dib.h.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/png_format.h"

// Decoder state of one file; a fresh record per file.
struct PngState {
    // IHDR
    uint32_t width = 0;
    uint32_t height = 0;
    int depth = 0;
    int colour_type = 0;
    int compression = 0;
    int filter = 0;
    int interlace = 0;
    bool have_header = false;

    int alpha_threshold = 0;
    bool gamma_switch = false;

    // PLTE: red, green, blue per entry.
    std::array<uint8_t, 3 * PNG_MAX_PALETTE> palette{};
    uint32_t palette_entries = 0;

    // tRNS
    uint32_t trns_length = 0;
    uint16_t trns_grey = 0;             // grey key level (high byte for depth 16)
    std::array<uint8_t, 3> trns_rgb{};  // red, green, blue key (high bytes for depth 16)
    std::array<uint8_t, 256> alpha{};   // per palette entry

    // Sample value -> output value; identity unless a gAMA chunk was applied.
    std::array<uint8_t, 256> gamma{};
    bool gamma_identity = true;

    // The IDAT data in file order, where it lies in the file.
    std::vector<std::span<const uint8_t>> idat;
    uint64_t idat_length = 0;

    // Row length without the filter byte, and bytes per complete pixel.
    uint64_t row_bytes() const { return png_row_bytes(colour_type, depth, width); }
    int pixel_bytes() const { return png_pixel_bytes(colour_type, depth); }
};

// Result of handling one chunk.
enum class PngStep { More, Refused };

// Handles one chunk that is not IEND: header, palette, transparency, gamma, image data;
// others are skipped. Refused when the file cannot be a valid picture (bad header values,
// sizes beyond the bounds, palette or transparency over their limits).
PngStep png_take_chunk(PngState& st, const PngChunk& chunk);

// Receives the finished rows of the image, top row first (y = 0, 1, ...); each holds
// row_bytes() bytes of samples, most significant bits first for depths below 8.
class PngRowSink {
public:
    virtual ~PngRowSink() = default;
    virtual void row(uint32_t y, const uint8_t* samples) = 0;
};

// Inflates the collected data, undoes the filters and the interlacing, and hands every row to
// sink. False when the compressed data are broken or hold more than the image can take
// (the allowance of a row of 8 spare bytes per row); data that end early give zero rows.
bool png_decode_rows(const PngState& st, PngRowSink& sink);

// Number of columns or rows of an Adam7 pass over `size` pixels, given the pass's start and
// step.
uint32_t png_adam7_count(uint32_t size, uint32_t start, uint32_t step);
