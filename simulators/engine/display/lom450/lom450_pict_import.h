// Picture files from the PC for the LOM450-E and the LOM450K-E (menu or drag and drop in the
// simulator): a picture record file (ESC 'u' 'l' x y "BH7" ...) or a BMP becomes the
// load-picture command placed at x, y, which the caller feeds to the command interpreter.
//
// LOM450-E: monochrome pictures of up to 320 x 240 from files of up to 10000 bytes.
// LOM450K-E: 2 or 16 colours (an 8-bit BMP with at most 16 palette entries counts as 4
// bits) from record files of up to 40000 bytes and BMP files of up to 80000 bytes.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/pict_import.h"

constexpr int LOM450_IMPORT_WIDTH = 320;
constexpr int LOM450_IMPORT_HEIGHT = 240;

// Converts a whole picture file for the LOM450-E (`colour` false) or the LOM450K-E.
PictImport lom450_import_bytes(std::span<const uint8_t> file, int x, int y, bool colour);
