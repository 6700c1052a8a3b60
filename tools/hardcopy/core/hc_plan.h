// What to ask a module for its screen, and how its reply decodes, by module-table row.
//
// The console terminal and the hardcopy viewer send the same requests and read the same
// replies; they differ only in what HcPlanOptions says (their greys, the viewer's video
// frame of the newest series). The newest series' row must carry the size and colours its
// identification reported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/hc_decode.h"
#include "seriallink/module_table.h"

struct HcPlanOptions {
    uint8_t grey_light = HC_GREY_LIGHT;  // colour table of the 4-bit rows
    uint8_t grey_dark = HC_GREY_DARK;
    bool video = false;  // newest series: the video frame instead of the display
};

// The console terminal's greys and the viewer's.
constexpr HcPlanOptions HC_PLAN_CONSOLE = {};
constexpr HcPlanOptions HC_PLAN_VIEWER = {.grey_light = 165, .grey_dark = 76};

struct HcPlan {
    std::vector<uint8_t> request;
    HcConfig cfg;
};

// Depth of the picture a row gives: 1, 4, 8 or 24 bits; 0 when the row has no depth (the
// newest series' placeholder colours).
int hc_plan_bits(const ModuleInfo& m, int row);

// The plan for row (an index of the full table, ModuleRow); false for a row without one
// (also the newest series with colours other than 65536 or 16777216).
bool hc_plan(const ModuleInfo& m, int row, const HcPlanOptions& opt, HcPlan& plan);
