// Turning the decoded pixels of a PNG into a picture at the smallest depth that holds it,
// with the file's transparency turned into a key colour.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/picture/dib.h"
#include "imaging/picture/palette.h"
#include "imaging/codecs/png_decode.h"

// How a PNG file is read.
struct PngReadOptions {
    int alpha_threshold = 128;  // an alpha below it makes a pixel transparent
    int gamma = 0;              // nonzero: a gAMA chunk is applied to the colours
    // Depth-1 palette files always give 4-bit pictures (else a black-and-white palette gives a
    // 1-bit picture).
    bool palette1_as_4bit = false;
    // Palette pictures get tables of 2^depth entries (entries the PLTE chunk does not fill stay
    // black) instead of as many as the PLTE chunk holds.
    bool full_tables = false;
    KeySearch key_search = KeySearch::Standard;  // how a free key colour is chosen
    ImgLimits limits;                            // the largest picture taken (TOO_LARGE beyond)
};

// Receives the pixels from PngDecoder and builds the picture. The pixels are stored as they
// come (palette indices, grey levels, blue, green, red); everything that depends on the
// palette, transparency and gamma chunks is settled by finish(), so that chunks read after
// the decoding began are honoured as if they had come first.
class PngToDib : public PngRowSink {
public:
    PngToDib(const PngState& st, const PngReadOptions& options);

    bool start() override;
    // How the picture's allocation in start() went (success before start()).
    const ImgStatus& started() const { return started_; }
    void pixels(uint32_t y, uint32_t x0, uint32_t dx, uint32_t count,
                const uint8_t* samples) override;

    // Builds the colour table, sets the transparency from the file and moves the picture into
    // dib. Fails when the palette is missing, a pixel named a palette entry the file did not
    // define (CORRUPT), or memory ran out; dib is then unchanged.
    ImgStatus finish(DibImage& dib, int16_t& transparent, BgrTriple& key);

private:
    struct Layout {
        int bpp = 0;
        uint32_t entries = 0;
        bool operator==(const Layout&) const = default;
    };
    // Depth and table size of the picture by the chunks read so far.
    Layout layout() const;
    void whole_row(uint8_t* out, const uint8_t* samples, uint32_t count);
    bool relayout(Layout want);
    void fill_table();
    void map_palette_keys(int key_entry);
    void apply_gamma_24();
    void mark_clear(uint32_t x, uint32_t y, bool clear);
    void paint_clear(BgrTriple key);

    const PngState& st_;
    PngReadOptions options_;
    ImgStatus started_;
    DibImage dib_;
    Layout made_;
    unsigned largest_ = 0;         // largest palette index a pixel named
    std::vector<uint64_t> clear_;  // types 4 and 6: a bit per pixel whose alpha is below the
                                   // threshold
    BgrTriple candidate_;          // the key search's first candidate
    bool candidate_seen_ = false;  // a pixel matched it
};
