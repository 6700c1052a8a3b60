// PICTURE of the Wexo compiler: a BLH file or a 1-bit BMP file stored as a monochrome picture
// (blh_picture.h), or a button of two pictures of one size (0, width, height, the first
// picture's rows, the second's). Records start on 4-byte units; a picture may be as wide as
// the module and as tall as its larger side.
#pragma once

#include "frontend/compiler_profile.h"

void wexo_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);

// The profile's picture_data: the picture file behind #UL x, y <file>, its BLH record stored
// at the image end (counted into the open macro by the encoder). False after a reported error.
bool wexo_picture_data(CompileContext& ctx, const std::string& path);
