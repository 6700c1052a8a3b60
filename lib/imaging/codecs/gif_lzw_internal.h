// The GIF reader's data walk and LZW decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture/dib.h"

// A cursor over the file's bytes.
struct GifCursor {
    std::span<const uint8_t> data;
    std::size_t pos = 0;

    bool at_end() const { return pos >= data.size(); }
    std::size_t left() const { return data.size() - pos; }
};

// One data sub-block: a length byte n, then n bytes, which block receives. The result is n,
// 0 for the terminator, -1 at the end of the file or for a short block.
int gif_read_block(GifCursor& in, std::span<const uint8_t>& block);

// Skips data sub-blocks up to and including the terminator. False when the file ends first
// (inside a sub-block or before the terminator).
bool gif_skip_blocks(GifCursor& in);

// Decodes one image's LZW data (minimum code size byte and sub-blocks) into the picture's rows
// (interlaced or not). The walk ends behind the image's terminator; once the picture's rows
// are complete, the codes that follow are skipped unread. 1: decoded up to the end code or the
// last row; 0: a bad minimum code size, a code the table does not hold yet, or codes that end
// before the picture does (the rows decoded so far stay); -1: the file ends before the image's
// terminator. `codes` counts the codes expanded.
int gif_lzw_decode(GifCursor& in, DibImage& picture, bool interlaced, uint64_t& codes);
