// Pictures and fonts stored so far in the Zolt compiler's image, as PICTURE_W/H and
// STRING_W/H read them back while compiling.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "frontend/expr_extent.h"
#include "zolt/zolt_rows.h"

struct CompileContext;

// Width (selector 'W') or height ('H', any case) of the picture stored at offset in image
// (a negative offset or 0xFFFF: no picture), as the picture keyword stored it; 0 when there
// is none, the selector is neither, or the record lies outside the image.
int32_t zolt_picture_extent(std::span<const uint8_t> image, int32_t offset,
                            ZoltPictureLayout layout, char selector);

// The resources of ctx's image for the expression stage (the profile's expr_resources).
std::unique_ptr<ExprResources> zolt_image_resources(CompileContext& ctx);
