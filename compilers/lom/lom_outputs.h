// The LOM compiler's outputs: the EEPROM image (16 bytes of settings, the font, picture and
// macro tables, the data from 3632), the upload file (a text header, raw header commands,
// records on 64-byte boundaries), the memory overview and what follows the files.
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"

constexpr int32_t LOM_DATA_START = 3632;

const ImageLayout& lom_image_layout();
const UploadFormat& lom_upload_format();

// The header of the upload file: the text lines, then the raw commands (image length, CRC,
// the progress frame and bars), built as bytes.
std::string lom_upload_header(const CompileContext& ctx, const FinishedImage& done,
                              int32_t block_size);

// The memory overview, line by line.
std::vector<std::string> lom_memory_overview(CompileContext& ctx);

// Profile steps.
void lom_end_checks(CompileContext& ctx);
bool lom_write_outputs(CompileContext& ctx);
bool lom_after_outputs(CompileContext& ctx);
