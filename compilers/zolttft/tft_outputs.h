// The ZoltTFT compiler's outputs: the data-flash image (system area, page directories and
// compacted lists, macro bodies, resources in the second area), its upload file and the
// memory overview's lines (the front end's output_tail.h writes the files).
//
// After a compile without errors the finished image is in ctx.image (ctx.finished tells its
// areas) and the upload file as written in ctx.upload with tft_upload_format().
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"

constexpr int32_t TFT_IMAGE_LIMIT = 0x808000;

// The image layout with the second area at x_area_start.
ImageLayout tft_image_layout(int32_t x_area_start);

// Record form and closing record of the upload files.
const UploadFormat& tft_upload_format();

// The head text (the second template on the large models).
std::string tft_upload_head(const CompileContext& ctx, const FinishedImage& done, int32_t blocks);

// The upload file of a finished image: head, the first area's records, the second area's.
UploadFile tft_upload_file(const CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule.
std::vector<std::string> tft_overview_lines(CompileContext& ctx);

// The checks after the last line (no model, the image's total).
void tft_end_checks(CompileContext& ctx);
