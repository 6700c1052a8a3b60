// The touch and touch-menu commands the lineages with a touch panel share (the Zolt436-D, the
// LOM450-E and the LOM450K-E), with the differences their display lineage gives as data
// (DispTouchRules: zoom and rotation ranges, the bar report mask, grid cells), and the
// window's pointer on the touch panel.
#pragma once

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdArgs;

// The touch grid of 'AC' and 'AG': 10 columns of 32 pixels, 8 rows of 30 pixels.
constexpr int TOUCH_GRID_COLS = 10;
constexpr int TOUCH_GRID_ROWS = 8;
// The area over grid cells first..last (1..80; 0 counts as 1, above 80 as 80), in any order.
DispRect touch_grid_rect(int first, int last);

// Group 'A' (touch areas) and group 'N' (touch menus) by the sub-letter.
void disp_cmd_touch(SimModule& m, const CmdArgs& a);
void disp_cmd_menu(SimModule& m, const CmdArgs& a);

// The pointer on the display (a touch sample) and the window's hand cursor over a live area.
void sim_touch_pointer(SimModule& m, bool pressed, int x, int y);
bool sim_touch_pointer_hand(SimModule& m, int x, int y);
