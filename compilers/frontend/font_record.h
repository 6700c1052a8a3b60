// The FH7 font record the EEPROM modules draw texts with, built from a font text or from a
// 1-bit glyph block, and checked when a ready record is taken.
//
// FH7 record (multi-byte fields little-endian):
//   header (16 bytes)  0..2 'F' 'H' '7'; 3 monospaced; 4 first code; 5 last code; 6 width
//                      (the widest glyph); 7 height; 8, 9 data offset = 16 + 3 * codes;
//                      10..15 zero
//   width table        3 bytes per code first..last: width (0: no glyph), 16-bit offset of
//                      its rows from the start of the glyph data
//   glyph data         per glyph height rows of (width + 7) / 8 bytes, leftmost pixel in
//                      bit 7, a set bit is ink
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compile_context.h"
#include "imaging/formats/modbmp_block.h"

struct FontRecordInfo {
    static constexpr size_t HEADER_SIZE = 16;
    static constexpr int32_t MAX_GLYPH_DATA = 65535;
    bool monospaced = false;
    int first = 0;
    int last = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> widths;  // per code first..last
    std::vector<uint8_t> bytes;   // the whole record
};

// Texts of a font file load that differ between the builds.
struct FontLoadTexts {
    // One message (%s: the path) for a font text that is not valid, instead of each fault of
    // the text with its line.
    const char* invalid_text = nullptr;
};

// Reads a font file into a record: a ready FH7 record (checked), or a font text. The record
// must fit into the image's room. False after a reported error.
bool font_file_load(CompileContext& ctx, const std::string& path, FontRecordInfo& record,
                    const FontLoadTexts& texts = {});

// The record of a glyph set laid out as a 1-bit multi-picture block without run-length
// coding (glyphs of one height). False when the block is not such a block or its glyph data
// passes 16-bit offsets.
bool build_font_record(const EncodedBlock& block, FontRecordInfo& record);

// Checks a ready record (sizes, offsets, every glyph inside the record) and fills info from
// it. False when anything does not fit.
bool font_record_check(std::span<const uint8_t> bytes, FontRecordInfo& info);

// The record of a font text read from path. Every error of the text is a located error of
// the compile (file and line); the font's own errors ("no valid Character defined !", the
// size limits) are reported at the source line, or at the font file's last line when the
// build's profile says so. False after an error.
bool font_record_from_text(CompileContext& ctx, const std::string& path, std::string_view text,
                           FontRecordInfo& record, const FontLoadTexts& texts = {});

// The width-list lines ("             width:" and an entry per code with a glyph, a new line
// after every per_line entries when per_line is above 0).
std::string font_width_list(const FontRecordInfo& record, int32_t per_line);
