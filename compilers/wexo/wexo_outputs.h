// The Wexo compiler's outputs: the EEPROM image (a 6144-byte system area of tables and
// title, then the data area with offsets stored in 4-byte units from its start), the upload
// file and the memory overview's lines (the front end's output_tail.h writes the files).
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"
#include "frontend/image_layout.h"
#include "frontend/upload_file.h"

constexpr int32_t WEXO_SYSTEM_SIZE = 6144;
// The system area, the data and its CRC within 256 KB, so that word 0 (the end before the
// CRC in 4-byte units) always fits its 16 bits.
constexpr size_t WEXO_IMAGE_SIZE = 262144;

const ImageLayout& wexo_image_layout();
const UploadFormat& wexo_upload_format();

// The clear text and, when PCAP loaded firmware, the touch-firmware block in front of the
// program head.
std::string wexo_upload_lead(const CompileContext& ctx);

// The whole upload file of a finished image.
UploadFile wexo_upload_file(const CompileContext& ctx, const FinishedImage& done);

// The memory overview's lines between its title and its rule, and the line after its sum
// (what becomes of the touch panel's firmware).
std::vector<std::string> wexo_overview_lines(CompileContext& ctx);
std::vector<std::string> wexo_overview_notes(CompileContext& ctx);

// The check after the last line (no model).
void wexo_end_checks(CompileContext& ctx);
