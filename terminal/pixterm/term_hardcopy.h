// Pixterm's own hardcopy: identify the module, ask for its screen in the form of its model,
// decode the reply row by row and save it as a BMP file.
#pragma once

#include <string>
#include <vector>

#include "seriallink/hc_plan.h"
#include "seriallink/hc_readout.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_table.h"
#include "term_state.h"

// The module-table row of the connected module (its width and height replaced by the
// answer's), or -1.
// The modules the terminal knows: rows 0..18 of the full table, up to the label module.
constexpr ModuleTableShape TERM_MODULES{.first_rows = MODULE_GRYFON34_R + 1};

int term_identify_module(Term& t, std::vector<ModuleInfo>& table);

// The terminal's pictures: its greys of the 4-bit rows.
constexpr HcPlanOptions HC_PLAN_CONSOLE = {};

// The request bytes and the decoder configuration for a row of the table.
using TermHardcopyPlan = HcPlan;
bool term_hardcopy_plan(const std::vector<ModuleInfo>& table, int row, TermHardcopyPlan& plan);

// The name the next hardcopy is saved under: base + ".bmp", else base + "(n).bmp".
std::string term_hardcopy_name(const std::string& base);

// Seconds of silence after which a read-out is given up.
constexpr int TERM_HARDCOPY_SILENCE_MS = 2000;

// 1 when the read-out ran (the picture saved, or given up after the silence), 0 when no
// module was identified.
int term_hardcopy(Term& t);
