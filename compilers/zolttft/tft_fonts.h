// Fonts of the ZoltTFT compiler: FONT (a font text or picture files, one picture per code)
// and WINFONT (a system font rendered at a pixel height), each stored as a multi-picture block
// (g16_block.h) of one height under a number 0..255 of a page.
#pragma once

#include "frontend/compiler_profile.h"

void kw_tft_font(CompileContext& ctx, const KeywordEntry& entry);
void kw_tft_winfont(CompileContext& ctx, const KeywordEntry& entry);
