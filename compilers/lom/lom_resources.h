// Pictures and fonts of the LOM compiler, stored in the module's own monochrome forms for the
// selected row's byte order ('V' columns of 8 dots, 'H' rows with the leftmost dot in bit 7,
// 'h' rows with it in bit 0).
//
// Picture record: width, height, then the dots (lom_pack_dots). Font record: 'F', the
// orientation letter, first code, last code, width, height, bytes per unit, bytes per glyph,
// then the glyphs of first..last.
//
// Font image (.FNT, also the built-in fonts): 0xAA 0x55, u16 width, u16 height, u16 bytes per
// glyph, then 256 glyphs of height rows of (width + 7) / 8 bytes, bit 7 leftmost; a two-byte
// row holds dots 0..7 in its second byte.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// Picture files of this size or more are refused.
constexpr size_t LOM_PICTURE_FILE_LIMIT = 4201;
// Font images of more bytes are refused (16 x 16 dots).
constexpr size_t LOM_FNT_LIMIT = 8200;
constexpr int LOM_BUILTIN_FONTS = 6;

// The dots of a width x height picture in the byte order of orientation ('V', 'H' or 'h'),
// without a header; ink(x, y) tells a set dot.
std::vector<uint8_t> lom_pack_dots(int orientation, int width, int height,
                                   const std::function<bool(int x, int y)>& ink);

// A picture file as the selected row stores it (header and dots), at most room bytes.
// False after a reported error.
bool lom_import_picture(CompileContext& ctx, const std::string& path, size_t room,
                        std::vector<uint8_t>& record);

// PICTURE n <file>.
void lom_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);

// The profile's picture_data: the picture behind #UL x, y <file>.
bool lom_picture_data(CompileContext& ctx, const std::string& path);

// The font image of built-in font n (1..6); empty for any other n.
std::vector<uint8_t> lom_builtin_font(int n);

// A font image from a monospaced font text; first and last are its codes. False after a
// reported error (each error of the text with its line).
bool fnt_from_font_text(CompileContext& ctx, const std::string& path, std::string_view text,
                        std::vector<uint8_t>& fnt, int& first, int& last);

// The font record of codes first..last of a font image for the row's orientation. The
// image must have been checked (lom_fnt_check).
std::vector<uint8_t> lom_font_record(std::span<const uint8_t> fnt, int orientation, int first,
                                     int last);

// Checks a font image: signature, sides 1..16, bytes per glyph ((width + 7) / 8) x height and
// all 256 glyphs present. Returns the message of the first fault, or nullptr.
const char* lom_fnt_check(std::span<const uint8_t> fnt);

// FONT n <text>, FONT n, first, last <file.FNT>, FONT n, first, last, intern.
void lom_font_keyword(CompileContext& ctx, const KeywordEntry& entry);
