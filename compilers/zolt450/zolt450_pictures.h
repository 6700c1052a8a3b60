// Pictures and fonts of the Zolt450 compiler: the PICTURE keyword (pictures on 16 pages of
// 256 numbers, double pictures), the picture behind #UL, and the image's pictures and fonts as
// PICTURE_W/H and STRING_W/H read them back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/expr_extent.h"

// Picture files of 10000 bytes or more are refused.
constexpr size_t Z450_PICTURE_FILE_LIMIT = 10000;

// PICTURE n[page] <file> [<file2>]: a picture, or a double picture of two of one size.
void zolt450_picture_keyword(CompileContext& ctx, const KeywordEntry& entry);

// The profile's picture_data: the picture behind a #UL command, stored at the image end.
bool zolt450_picture_data(CompileContext& ctx, const std::string& path);

// The profile's expr_resources: pictures by number and page (a page without the number
// falls back to page 0), fonts by slot.
std::unique_ptr<ExprResources> zolt450_image_resources(CompileContext& ctx);
