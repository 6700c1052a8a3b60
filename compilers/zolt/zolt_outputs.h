// The Zolt compiler's outputs: the image layout of its models, the upload file's form and
// header, the end-of-compile steps (I2C EEPROM check, image, object and upload files,
// memory overview, simulator hand-off).
//
// After a compile without errors the finished image is in ctx.image (bytes 0 ..
// ctx.finished.length - 1, the CRC included) and the upload file as written in ctx.upload
// with zolt_upload_format().
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"

// The image layout of a model row (Zolt436-D: smaller directory, no title).
const ImageLayout& zolt_image_layout(int row);

// Record form, block rule and closing record of the Zolt compiler's upload files.
const UploadFormat& zolt_upload_format();

// The model name the upload header gives: Zolt418-C's name is cut to "Zolt418".
std::string zolt_header_model_name(int row, const std::string& name);

// The header texts for the selected model; the model keeps the header's name for the rest of
// the run (ctx.model_name: the hand-off and the programmer use it).
std::string zolt_upload_header(CompileContext& ctx, const FinishedImage& done, int32_t block_size);

// The whole upload file of a finished image: header, records over the image from address 0.
UploadFile zolt_upload_file(CompileContext& ctx, const FinishedImage& done);

// The memory overview, line by line.
std::vector<std::string> zolt_memory_overview(CompileContext& ctx);

// Profile steps: the checks after the last line, the files, and what follows them.
void zolt_end_checks(CompileContext& ctx);
bool zolt_write_outputs(CompileContext& ctx);
bool zolt_after_outputs(CompileContext& ctx);
