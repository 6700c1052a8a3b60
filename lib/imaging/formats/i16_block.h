// The instrument picture block: the frames of an animated gauge, 16 bits per pixel, every frame
// after the first cut to the box in which it differs from the first (imglist_frame_delta).
//
// Layout, multi-byte fields little-endian:
//   header (34 bytes)  0..2 ESC 'U' 'L'; 3..6 zero; 7..9 'I' '1' '6'; 10 bpp (16); 11 key flag
//                      (the list's transparency); 12, 13 key colour as RGB565 (always
//                      written); 14, 15 zero; 16 first slot; 17 last slot (first + count - 1);
//                      18..21 width and height of the picture in slot 0; 22..33 six 16-bit
//                      instrument fields, written 0 here and filled by the caller
//   entries (12 bytes per slot from first to last)
//                      0, 1 width (0: empty slot, the whole entry 0); 2, 3 height; 4..6 data
//                      offset from the start of the block; 7 delay (bits 0..6) and bit 7 set
//                      when the rows are run-length coded; 8..11 the frame's x and y (the low
//                      16 bits of its resolution fields)
//   data               the frames in slot order, rows from the top, RGB565 low byte first;
//                      coded frames code each row on its own (imgblock_rle_row, unit 2)
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "imaging/picture/dib.h"
#include "imaging/formats/imgblock_rle.h"
#include "imaging/formats/modbmp_block.h"

struct InstrumentImageBlock {
    static constexpr size_t HEADER_SIZE = 34;
    static constexpr size_t ENTRY_SIZE = 12;
    static constexpr size_t FIELDS_OFFSET = 22;  // the six instrument fields
    static constexpr int FIELD_COUNT = 6;
    static constexpr uint32_t MAX_OFFSET = 0xFFFFFF;  // data offsets are 24-bit
};

// Builds the block from the list's slots first .. first + count - 1 with the run-length mode
// (RLE_OFF, RLE_ALWAYS, RLE_AUTO). The first entry is never coded; another is coded only when
// it tries (always, or under RLE_AUTO when wider than 2 pixels) and the coded frame is smaller
// than nine tenths of the raw one. The block is replaced on success; fails with the block unchanged
// when slot 0 or slot first holds no picture, a frame is not RGB565, a frame's (coded) data
// would start beyond 16 MiB (the offsets are 24-bit), or memory is short.
ImgStatus i16_encode(const ImageList& list, EncodedBlock& block, int rle_mode);

// Reads the block's frames back into the list as RGB565 pictures, each at the position its
// entry gives (kept in the picture's resolution fields). Without composite every entry's
// frame as stored: slots first .. last, a later frame only its box. With composite the
// frames the way the module shows them: frames 1 .. last each painted over a copy of frame
// 0 at its position, key-coloured dots leaving frame 0 showing (first 1; a block of frame 0
// alone gives that frame, first 0). The key colour and transparency are the header's. Every
// offset, size and coded row is checked, and the frames together stay within
// I16_DECODE_MAX_PIXELS; anything that does not fit fails with the list empty.
constexpr uint64_t I16_DECODE_MAX_PIXELS = uint64_t(1) << 27;
ImgStatus i16_decode(ImageList& list, std::span<const uint8_t> block, bool composite);
