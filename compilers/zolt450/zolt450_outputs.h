// The Zolt450 compiler's outputs: the paged data-flash image, its upload file and the memory
// overview's lines (the front end's output_tail.h writes the files).
//
// The image: font table (slot 0 the length without the CRC) at 0, system macros at 160, the
// page records of pictures, macros, touch and menu macros at 256, 336, 416 and 496, the
// compacted lists from 576, then the data; every address is absolute (24 bits), the CRC is
// appended low byte first.
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"
#include "zolt-family/zolt450_upload.h"

const ImageLayout& zolt450_image_layout();

// The whole upload file of a finished image: header, records over the image from address 0.
UploadFile zolt450_upload_file(CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule.
std::vector<std::string> zolt450_overview_lines(CompileContext& ctx);
