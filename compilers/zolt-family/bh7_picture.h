// Picture files of the 320-pixel modules' compilers: a BH7 file taken as it is, or a Windows
// bitmap turned into a BH7 record (the module's load-picture command). The record is what the
// picture table points at and what #UL carries:
//   ESC 'u' 'l', x and y (two 16-bit zeros), 'B' 'H' '7', u16 width, u16 height, bits per
//   pixel, palette count, the palette (red, green, blue), then the rows, top row first.
// A double picture (two pictures of one size shown in turn) has its height field doubled and
// byte 15 set to 1; it is always monochrome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frontend/compile_context.h"

constexpr size_t BH7_RECORD_HEADER = 16;
constexpr size_t BH7_DOUBLE_FLAG = 15;  // byte of the header set to 1 in a double picture

struct Bh7Picture {
    std::vector<uint8_t> bytes;  // the record
    int width = 0;
    int height = 0;  // the height field as stored
    int bpp = 0;
};

// Reads the picture file at path (a full path) for the selected module row: files of
// file_limit bytes or more are refused; a BH7 file must have the exact size of its header's
// picture, a BMP file must be uncompressed; the colours must be 2, 16 or 256 and no more than
// the row's, the sides within the row's. The record must fit into room bytes. False after a
// reported error (out then empty).
bool bh7_import_picture(CompileContext& ctx, const std::string& path, size_t file_limit,
                        size_t room, Bh7Picture& out);

// Width (selector 'W') or height ('H') of the record at offset of bytes; the height of a
// double picture is that of one of its halves. 0 when no complete header lies there.
int32_t bh7_picture_extent(std::span<const uint8_t> bytes, int64_t offset, char selector);
