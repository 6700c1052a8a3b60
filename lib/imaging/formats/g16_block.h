// The multi-picture block (.G16 with 2-byte colours, .G24 with 3-byte colours): a list of
// pictures of one depth with a shared palette, each optionally run-length coded per row.
//
// Layout, multi-byte fields little-endian:
//   header (22 bytes)  0..2 ESC 'U' 'L'; 3..6 the two colours of a 1-bit block as RGB565
//                      (only when they are not plain black and white); 7..9 'G' '1' '6' or
//                      'G' '2' '4'; 10 bpp (1, 4, 8, 16, 24); 11 key flag; 12 the key (1 bit:
//                      1 when bytes 3..6 are used; 4/8 bit: palette index; 16 bit: 12, 13 as
//                      RGB565; 24 bit: 12..14 blue, green, red); 13 palette count (256 as 0);
//                      15 flags (bit 0 same width, bit 1 same height); 16 first; 17 last;
//                      18, 19 max width; 20, 21 max height
//   palette            4 and 8 bit only: RGB565 or blue, green, red per entry
//   entries (8 bytes)  one per slot first..last: width (0: empty), height, 24-bit offset from
//                      the block's start, delay (bits 0..6) | 0x80 when the rows are coded
//   data               the pictures in slot order, rows from the top, no padding
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "imaging/picture/dib.h"
#include "imaging/formats/imgblock_rle.h"
#include "imaging/formats/modbmp_block.h"

struct ImageBlock {
    static constexpr size_t HEADER_SIZE = 22;
    static constexpr size_t ENTRY_SIZE = 8;
    static constexpr uint32_t MAX_OFFSET = 0xFFFFFF;  // data offsets are 24-bit
    static constexpr uint8_t FLAG_SAME_WIDTH = 1;
    static constexpr uint8_t FLAG_SAME_HEIGHT = 2;
};

// Builds the block of the list's slots first .. first + count - 1. block.option is the colour
// width, 2 or 3. The depth, palette and size references are those of the picture in slot
// first; a 24-bit list with colour width 2 is converted to 16 bits in the list itself (with
// dithering, keeping the key), a 16-bit one with width 3 to 24 bits. key_position 1..9 first
// takes the list's key colour from a pixel of the first picture (top-left .. bottom-right;
// ignored for 1-bit pictures). Fails with the block empty when slot first
// is empty, the colour width is not 2 or 3, the pictures differ in depth, or the block would
// pass its 24-bit offsets.
ImgStatus g16_encode(ImageList& list, EncodedBlock& block, int rle_mode, int key_position = 0);

// Encodes with the run-length mode and writes the block to path (.G16: colour width 2; .G24:
// 3; any other extension fails with FILE_TYPE), or fails when encoding or writing fails.
ImgStatus g16_save(ImageList& list, const std::string& path, int rle_mode);

// How a block is read.
struct G16ReadOptions {
    // The largest picture taken and the list's room (TOO_LARGE or TOO_MANY beyond).
    ImgLimits limits;
};

// Reads a block into the list (first, count, pictures, delays, key). A file that cannot be
// read or is no block (NOT_FORMAT: no lead-in) leaves the list untouched. The pictures its
// entries name are checked together against the list's room (what they hold at the block's
// depth, how they lie, how many there are) before any is made; every offset, size, coded row
// and the depth are checked; anything that does not fit fails with the list empty.
ImgStatus g16_read_bytes(ImageList& list, std::span<const uint8_t> block,
                         const G16ReadOptions& options = {});
ImgStatus g16_read(ImageList& list, const std::string& path, const G16ReadOptions& options = {});

// Writes every picture of the list as "<base>_%03d.bmp" (the slot number). 0 at the first
// picture that cannot be written.
ImgStatus imglist_save_bmp_series(const ImageList& list, const std::string& base);
