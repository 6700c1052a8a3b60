// Turning the decoded rows of a PNG into a picture at the smallest depth that holds it, with
// the file's transparency turned into a key colour.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/dib.h"
#include "imaging/palette.h"
#include "imaging/png_decode.h"

// The programs whose reader differs in its depth and table rules.
enum class PngProgram {
    Standard,   // 1-bit pictures for black-and-white depth-1 palette files
    Hardcopy,   // depth-1 palette files always give 4-bit pictures
    GaugeMaker  // as Hardcopy; tables of 2^depth entries; threshold 128 and gamma off
};

// Receives the rows from png_decode_rows and builds the picture.
class PngToDib : public PngRowSink {
public:
    PngToDib(const PngState& st, PngProgram program);

    // Allocates the picture and fills its colour table. 0 when the picture cannot be made
    // (no memory, or a palette file without any palette entry).
    int begin();

    void row(uint32_t y, const uint8_t* samples) override;

    // Sets the transparency from the file and moves the picture into dib. 0 when a pixel
    // named a palette entry the file did not define, or memory ran out; dib is then unchanged.
    int finish(DibImage& dib, int16_t& transparent, BgrTriple& key);

private:
    void row_1(const uint8_t* s, uint8_t* out);
    void row_4(const uint8_t* s, uint8_t* out);
    void row_8(const uint8_t* s, uint8_t* out);
    void row_24(uint32_t y, const uint8_t* s, uint8_t* out);
    // Checks a palette index and swaps a transparent one for the key entry.
    unsigned index(unsigned v);
    // The key-colour search of the program.
    ImagingVariant variant() const;

    const PngState& st_;
    PngProgram program_;
    DibImage dib_;
    int bpp_ = 0;
    uint32_t entries_ = 0;
    bool palette_ = false;
    int key_entry_ = -1;         // palette entry that stands for transparency, or -1
    bool bad_index_ = false;
    bool grey_key_ = false;
    std::vector<uint8_t> clear_; // types 4 and 6: 1 where the alpha is below the threshold
};
