// Finishing a memory image: the tables kept apart while compiling are copied into their
// places, the title and the image length are written, and the CRC is put over the image
// (and, for builds that store it, appended). Then the object file carries the image as it is.
//
// Where the tables go and how wide their values are differs between the compilers of the
// suite; each describes its image with one ImageLayout (the Zolt compiler: zolt_outputs.h).
//
// Typical use, at the end of a compile without errors:
//   if (image_finish(ctx.image, layout, ctx.title, ctx.finished))
//       image_write_object(ctx, ctx.object_path, ctx.image, ctx.finished);
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frontend/flash_image.h"

struct CompileContext;

// One table of image offsets in the finished image. count slots of value_bytes each are
// written from offset at; slots the FlashImage does not have, or FLASH_UNSET, stay 0xFF.
struct ImageTable {
    size_t at = 0;
    size_t count = 0;
};

struct ImageLayout {
    int value_bytes = 2;          // width of every stored offset and length (2 or 3), little endian
    ImageTable fonts;             // FlashImage::font_table
    ImageTable pictures;          // FlashImage::picture_table
    ImageTable macros;            // FlashImage::macros, each entry start then length
    bool length_in_slot0 = true;  // the image length without the CRC replaces font slot 0
    int32_t title_at = -1;        // where the title goes; -1: the image has no title
    size_t title_size = 32;       // title bytes: cut there, padded with 0x00 when shorter
    size_t crc_from = 0;          // first byte the CRC covers
    bool crc_stored = true;       // the CRC is appended to the image (low byte first)
};

// Writes value in width bytes, little endian, at offset at. Refuses (false) a place outside
// the buffer.
bool image_put_le(std::span<uint8_t> bytes, size_t at, uint32_t value, int width);

// Copies the tables and the title into image.bytes, writes the length into slot 0, puts the
// CRC over bytes crc_from .. length-1 and appends it when the layout stores it. False, with
// nothing changed, when the image is too long for its length slot or leaves no room for
// the CRC (the appends keep that room, so this means a broken build).
bool image_finish(FlashImage& image, const ImageLayout& layout, std::string_view title,
                  FinishedImage& done);

// The object file: reports message (one %s: the path) to every channel, then writes the
// image bytes 0 .. done.length-1. A file that cannot be written is a counted error
// "Cannot write file %s !". False when it was not written.
bool image_write_object(CompileContext& ctx, const std::string& path, const FlashImage& image,
                        const FinishedImage& done);
