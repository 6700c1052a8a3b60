// Pictures, buttons, borders, the pattern and touch-key fonts and fonts 7..16 of the LOM450
// compiler, stored at the image end with their addresses in the font, picture and resource
// tables (lom450_outputs.h).
//
// Border record (LOM450K-E): 24 rows of 6 bytes, top row first; each byte holds four pixels of
// 2 bits, the leftmost in bits 7..6; a pixel's 2 bits are the low two bits of its palette index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// Picture files of this size or more are refused.
constexpr size_t LOM450_PICTURE_FILE_LIMIT = 80000;
constexpr int LOM450_BORDER_SIDE = 24;
constexpr size_t LOM450_BORDER_BYTES = 144;

// A picture file as a BH7 record appended at the image end; the record's bits per pixel, or
// 0 after a reported error (nothing appended).
int lom450_import_picture(CompileContext& ctx, const std::string& path);

// The border record of a 24 x 24 4-bit Windows bitmap held in memory; false (reported) when
// the file is not one.
bool lom450_border_record(CompileContext& ctx, const std::vector<uint8_t>& file,
                          std::array<uint8_t, LOM450_BORDER_BYTES>& record);

// Keyword handlers.
void lom450_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);
void lom450_button_keyword(CompileContext& ctx, const KeywordEntry& entry);
// BORDER: a border picture on rows with 3 colours or more, else the touch-key font.
void lom450_border_keyword(CompileContext& ctx, const KeywordEntry& entry);
void lom450_pattern_keyword(CompileContext& ctx, const KeywordEntry& entry);
void lom450_font_keyword(CompileContext& ctx, const KeywordEntry& entry);

// The profile's picture_data: the picture behind #UL.
bool lom450_picture_data(CompileContext& ctx, const std::string& path);
