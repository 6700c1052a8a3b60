// The PNG decoder: chunk walk, header checks, and the image rows after inflating, unfiltering
// and de-interlacing. The conversion into a picture is png_to_dib.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imaging/picture/dib.h"
#include "imaging/codecs/png_format.h"
#include "imaging/codecs/png_inflate.h"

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
    ImgLimits limits;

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
    uint32_t gamma_file = 0;  // the last gAMA value taken; the table is made from it once,
                              // by png_settle_gamma, however many gAMA chunks a file holds

    // The IDAT data in file order, where it lies in the file.
    std::vector<std::span<const uint8_t>> idat;

    // Row length without the filter byte, and bytes per complete pixel.
    uint64_t row_bytes() const { return png_row_bytes(colour_type, depth, width); }
    int pixel_bytes() const { return png_pixel_bytes(colour_type, depth); }
};

// Makes the gamma table from the last gAMA chunk taken (identity without one).
void png_settle_gamma(PngState& st);

// Handles one chunk that is not IEND: header, palette, transparency, gamma, image data;
// others are skipped. HEADER when the file cannot be a valid picture (bad header values,
// palette or transparency over their limits), TOO_LARGE for sizes beyond the limits.
ImgStatus png_take_chunk(PngState& st, const PngChunk& chunk);

// Receives the decoded pixels of the image. start() comes once, before the first pixels,
// after the first row of image data was inflated: a stream that cannot even give one row
// costs no picture-sized memory.
class PngRowSink {
public:
    virtual ~PngRowSink() = default;
    // Prepares the picture; false when it cannot be made (no memory).
    virtual bool start() = 0;
    // The `count` pixels of one unfiltered row go to image row y (0 = top), columns x0,
    // x0 + dx, x0 + 2 dx, ...: a whole row (x0 0, dx 1) or a row of an interlace pass.
    // Samples as in the file: most significant bits first for depths below 8, 16-bit
    // samples high byte first.
    virtual void pixels(uint32_t y, uint32_t x0, uint32_t dx, uint32_t count,
                        const uint8_t* samples) = 0;
};

// Inflates the collected image data, undoes the filters and the interlacing and hands the
// pixels to the sink, straight into place: no second image-sized buffer. A run that finds
// the data collected so far too short returns Starved and goes on from there when called
// again after more IDAT data were collected. Broken when the compressed data are broken or
// hold more than the image can take (the allowance of a row of 8 spare bytes per row);
// data that end early give zero rows.
class PngDecoder {
public:
    PngDecoder(const PngState& st, PngRowSink& sink);
    PngInflate run();
    // Bytes inflated so far.
    uint64_t inflated() const { return inf_.produced(); }

private:
    bool next_pass();

    PngInflate fill_row();
    void deliver();

    const PngState& st_;
    PngRowSink& sink_;
    PngInflater inf_;
    // One block for the staged bytes and two rows, left uninitialised: every byte of it is
    // written before it is read.
    std::unique_ptr<uint8_t[]> block_;
    // Inflated bytes not yet taken into rows: the stream is inflated in large pieces, which
    // igzip does much faster than a row at a time, and the rows are taken from them.
    uint8_t* staged_ = nullptr;
    size_t staged_size_ = 0;  // room for a piece
    size_t staged_want_ = 0;  // bytes asked for in this piece
    size_t staged_len_ = 0;   // bytes of it inflated so far
    size_t staged_pos_ = 0;   // bytes of it taken into rows
    uint64_t unstaged_ = 0;   // image bytes not yet asked for
    uint8_t* a_ = nullptr;    // rows that span two pieces, the zero row, a kept row
    uint8_t* b_ = nullptr;
    uint8_t* prev_ = nullptr;  // the row above, unfiltered: in a_, b_ or among the staged bytes
    uint8_t* cur_ = nullptr;   // the row being made
    bool prev_staged_ = false;
    bool cur_staged_ = false;
    int pass_ = -1;      // Adam7 pass, or 0 for a plain image; 7 when all rows are done
    uint32_t cols_ = 0;  // pixels per row of this pass
    uint32_t rows_ = 0;  // rows of this pass
    uint32_t row_ = 0;   // next row of this pass
    size_t rp_ = 0;      // bytes per row of this pass, without the filter byte
    size_t filled_ = 0;  // bytes of the current row inflated so far
    bool started_ = false;
    bool rows_done_ = false;
};

// Bytes of filtered image data the picture needs: every (pass) row with its filter byte.
uint64_t png_filtered_bytes(const PngState& st);

// The most a zlib stream of `compressed` bytes can inflate to. Deflate's densest code spends
// two bits on a match of 258 bytes, so no stream gives more than 1032 bytes per input byte.
uint64_t png_inflate_bound(uint64_t compressed);

// Number of columns or rows of an Adam7 pass over `size` pixels, given the pass's start and
// step.
uint32_t png_adam7_count(uint32_t size, uint32_t start, uint32_t step);
