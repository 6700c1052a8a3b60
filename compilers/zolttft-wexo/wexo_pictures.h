// PICTURE of the Wexo compiler: a BLH file or a 1-bit BMP file stored as a monochrome picture
// (blh_picture.h), or a button of two pictures of one size (0, width, height, the first
// picture's rows, the second's). Records start on 4-byte units; a picture may be as wide as
// the module and as tall as its larger side.
#pragma once

#include "frontend/compiler_profile.h"

void wexo_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);
