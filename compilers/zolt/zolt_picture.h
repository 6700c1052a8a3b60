// Pictures of the Zolt compiler: a picture file turned into the form the module stores, the
// PICTURE keyword (one picture, or a button picture of two), and the picture data behind the
// #UL display command.
//
// Stored forms (what a picture-table slot points at; PICTURE_W/H read them back, see
// zolt_resources.h):
//   monochrome      width, height, then height rows of (width + 7) / 8 bytes, top row
//                   first, leftmost dot in bit 7, a set bit is ink (a BLH picture);
//   button, 436     width, 0x80 + 2 * h, the h rows of the first picture, then the second's;
//   button, others  0, width, height, the first picture's rows, then the second's;
//   grey (Gryfon)   a BLG block: 8-byte header starting with two zero bytes, then planes.
//
// Typical use (the keyword and the command do this):
//   ZoltPicture pic;
//   if (zolt_import_picture(ctx, path, flash_room(ctx.image), pic) && flash_append(...))
//       zolt_picture_stored(ctx, pic);   // writes the .blg export EXPORTBLG asked for
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// A picture file as the module stores it.
struct ZoltPicture {
    std::vector<uint8_t> bytes;  // the stored form
    int32_t width = 0;
    int32_t height = 0;
    std::string export_path;  // the .blg file EXPORTBLG asked for; empty: none
    std::vector<uint8_t> export_bytes;
};

// Picture files are read whole; a file of this size or more is refused.
constexpr size_t ZOLT_PICTURE_FILE_LIMIT = 64000;

// Reads the picture file at path (a full path) for the selected model: ready-made BLH (and,
// on the Gryfon34-R, BLG) files recognised by their exact size are taken as they are; 1-bit
// BMP files become monochrome pictures; deeper BMP files (the Gryfon34-R) are reduced to four
// grey levels with the MAKETRANSPARENT and DITHERING settings. The stored form must fit into
// room bytes. Reports the size line; false after a reported error. Nothing is stored.
bool zolt_import_picture(CompileContext& ctx, const std::string& path, size_t room,
                         ZoltPicture& out);

// The export file of a picture file: its extension replaced by ".blg" (appended when the
// file name has none).
std::string zolt_blg_export_name(const std::string& path);

// After pic was stored in the image: writes its .blg export, if any, and reports it. A file
// that cannot be written is skipped (it is a by-product; the compile goes on).
void zolt_picture_stored(CompileContext& ctx, const ZoltPicture& pic);

// PICTURE n <file> [<file2>]: stores a picture (or a button picture) under number n.
void zolt_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);

// The profile's picture_data: the picture behind a #UL command, stored at the image end.
bool zolt_picture_data(CompileContext& ctx, const std::string& path);
