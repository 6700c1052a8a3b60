// Internal helpers of the picture library: bounded allocation of picture blocks.
#pragma once

#include <cstdint>

#include "imaging/picture/dib_block.h"
#include "imaging/picture/img_error.h"

// Replaces block with `size` zero bytes; TOO_LARGE when size exceeds DIB_MAX_BLOCK, NO_MEMORY
// when memory is short (block unchanged either way).
ImgStatus dib_block_alloc(DibBlock& block, uint64_t size);

// The same with the bytes left unset, for callers that write every byte of the block.
ImgStatus dib_block_alloc_uninit(DibBlock& block, uint64_t size);

// The same as a status: WRONG_PICTURE for a side below 1, TOO_LARGE past the bounds.
ImgStatus dib_size_status(int64_t width, int64_t height);

struct DibImage;

// dib_alloc for decoders that write every pixel byte of every row: the header, the zeroed
// colour table (or the RGB565 masks) and the bytes of each row past its last whole pixel byte
// are set, the pixel bytes are not (a row of 1 or 4 bits keeps its last, partial byte zero).
ImgStatus dib_alloc_uninit(DibImage& out, int32_t width, int32_t height, int bpp, uint32_t entries);

// dib_alloc_uninit with the rows left wholly unset: for a decoder that writes the rows one by
// one and calls dib_clear_row_tails for each as it goes, so that its own write is the first
// touch of every page of a large block (a clear ahead of it would take the page faults and
// bring each page into the caches a second time).
ImgStatus dib_alloc_rows_unset(DibImage& out, int32_t width, int32_t height, int bpp,
                               uint32_t entries);

// dib_create with a model and the pixel rows left unset, for a caller that writes every byte
// of every row (the padding included).
ImgStatus dib_create_rows_unset(DibImage& dib, int32_t width, int32_t height,
                                const DibImage& model);

// Zeroes the bytes past the last whole pixel byte of storage rows first .. first + count - 1
// (0 = bottom row): the padding, and the partial last byte of a 1- or 4-bit row. Nothing for
// rows that have none.
void dib_clear_row_tails(DibImage& dib, int first, int count);

// True when a 16-bit picture is RGB565: BI_BITFIELDS with first mask 0xF800 (the masks
// follow a 40-byte header, or lie inside a longer one).
bool dib_is_rgb565(const DibImage& dib);

// Writes palette index or raw value `value` (as dib_put_index takes it) into pixel x of a row
// of depth bpp.
void dib_row_put_index(uint8_t* row, int bpp, int32_t x, uint32_t value);

// Storage row r of a 1/4/8/16/24/32-bit picture as blue, green, red bytes (3 per pixel).
// 16-bit rows are RGB565, or RGB555 when read_555 is set and the picture is not RGB565;
// 32-bit pixels give bytes 1, 2, 3; palette indices outside the table give black.
void dib_row_to_bgr(const DibImage& dib, int r, uint8_t* out, bool read_555);
