// The LOM compiler's outputs: the EEPROM image (16 bytes of settings, the font, picture and
// macro tables, the data from 3632), the upload file (a text header, raw header commands,
// records on 64-byte boundaries) and the memory overview's lines (the front end's
// output_tail.h writes the files).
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

// The upload file of a finished image: header, the records of the three tables, then the
// data's.
UploadFile lom_upload_file(CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule.
std::vector<std::string> lom_overview_lines(CompileContext& ctx);

// The check after the last line: the header takes the row's width in one byte.
void lom_end_checks(CompileContext& ctx);
