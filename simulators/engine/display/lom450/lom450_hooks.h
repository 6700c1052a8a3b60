// What the LOM450-E and the LOM450K-E give the shared bar, touch and menu code through their
// display lineages: the pattern a bar draws with (loaded into the area pattern record), and on
// the LOM450K-E the colours of labels, menus, drawing areas and cleared areas, the colour
// frames of touch keys and the colour touch-key pictures; and the LOM450K-E's bar commands.
#pragma once

#include <array>
#include <cstdint>

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdArgs;

// The module whose display this is (null for a display outside a module).
SimModule* lom450_module(Display& d);

// DispLineage::bar_pattern: 0 is solid; other numbers are loaded as an area pattern is.
int lom450e_bar_pattern(Display& d, int n);
int lom450k_bar_pattern(Display& d, int n);

// DispLineage::colours of the LOM450K-E: the colours of the 'F' group for each use.
void lom450k_colours(Display& d, DispColourUse use);
// DispTouchRules::key_frame: frame `style` in the key frame colours ('FE').
void lom450k_key_frame(Display& d, int style);

// Group 'B': 'BL', 'BO', 'BR', 'BU' define a bar (in `colours` on an 8-bit display: frame,
// bar, background), 'BA' sets, 'BS' reports, 'BZ' redraws and 'BD' deletes it.
void lom450_cmd_bar(SimModule& m, const CmdArgs& a, const std::array<uint8_t, 3>& colours);
// Group 'B' of the LOM450K-E: 'BL', 'BO', 'BR', 'BU' define a bar in the bar colours ('FB'),
// 'BA' sets, 'BS' reports, 'BZ' redraws and 'BD' deletes it.
void lom450k_cmd_bar(SimModule& m, const CmdArgs& a);
