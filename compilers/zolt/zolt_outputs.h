// The Zolt compiler's outputs: the image layout of its models, the upload file's form and
// header, the I2C EEPROM check and the memory overview's lines (the front end's
// output_tail.h writes the files and reports the overview with them).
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

// The image layout of a model row (its directory entries, a title or none).
ImageLayout zolt_image_layout(int row);

// Record form, block rule and closing record of the Zolt compiler's upload files.
const UploadFormat& zolt_upload_format();

// The model name the upload header gives: Zolt418-C's name is cut to "Zolt418".
std::string zolt_header_model_name(int row, const std::string& name);

// The header texts for the selected model; the model keeps the header's name for the rest of
// the run (ctx.model_name: the hand-off and the programmer use it).
std::string zolt_upload_header(CompileContext& ctx, const FinishedImage& done, int32_t block_size);

// The whole upload file of a finished image: header, records over the image from address 0.
UploadFile zolt_upload_file(CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule: system, fonts, pictures and
// the macro kinds of the model.
std::vector<std::string> zolt_overview_lines(CompileContext& ctx);

// The checks after the last line (no model, the I2C EEPROM's size).
void zolt_end_checks(CompileContext& ctx);
