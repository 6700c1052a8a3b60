// Test support: a module's hardcopy replies made from one test picture in each model's own
// layout, and the gzipped golden pictures the decoded screens are compared with.
//
// The test picture is a frame, a diagonal and, for the grey and colour models, bands or a
// gradient; each reply carries it as rows of 8 dots, bit-reversed rows, bands of 8 dot rows,
// bottom-up rows, two grey planes or RGB565 dots.
#pragma once

#include <string>
#include <vector>

#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_table.h"
#include "support/pty_module.h"

// The identification answer of a row (3 bytes for the rows up to LOM450-E, else 9).
Bytes hc_test_identification(const ModuleInfo& m, int row);

// The reply to the row's request: header (mark at byte 2, palettes) and screen.
// mark: Zolt422-D's 'G' (grey planes) or 'L' (one plane made monochrome), else 0.
Bytes hc_test_reply(const HcConfig& c, int row, char mark);

// Compares bytes with the gzipped golden file <name>.gz of the first of dirs that holds one
// (of the first dir when none does); with the update switch (golden_files.h) writes it anew
// first. An empty text when equal, else what differs.
std::string hc_test_golden(const std::vector<std::string>& dirs, const std::string& name,
                           const std::vector<uint8_t>& got);
