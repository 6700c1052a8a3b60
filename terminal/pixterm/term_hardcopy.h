// Pixterm's own hardcopy: the module link's read-out (hc_readout.h) with the terminal's
// options, the rows shown as they arrive, the picture saved as a BMP file.
#pragma once

#include <string>
#include <vector>

#include "seriallink/hc_plan.h"
#include "seriallink/hc_readout.h"
#include "imaging/hardcopy/hc_decode.h"
#include "seriallink/module_table.h"
#include "term_state.h"

// The modules the terminal knows: rows 0..18 of the full table, up to the label module.
constexpr ModuleTableShape TERM_MODULES{.first_rows = MODULE_GRYFON34_R + 1};

// The terminal's pictures: its greys of the 4-bit rows.
constexpr HcPlanOptions HC_PLAN_CONSOLE = {};

// The name the next hardcopy is saved under: base + ".bmp", else base + "(n).bmp".
std::string term_hardcopy_name(const std::string& base);

// 1 when the read-out ran (the picture saved, or given up after the silence) or was refused
// with a message (a simulator that answers on its COM port), 0 when no module was
// identified.
int term_hardcopy(Term& t);

// A simulator destination whose window says it serves a COM port answers there, not to this
// terminal, nor to the viewer: says so ("The simulator answers on its port COM4: read it
// there") and gives true.
bool term_hardcopy_sim_on_com(Term& t);
