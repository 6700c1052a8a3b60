// The display device of the LOM436 family: one 1-bit plane of the member's size, 8 patterns
// of 8 x 4, 16 bars (fewer on the small members, by their rows' bar masks), the key grid
// instead of touch areas.
//
// Bound so far: the engine's commands, clearing, setting and inverting areas ('RL', 'RS',
// 'RI') and the whole display ('DL', 'DS', 'DI'); the other groups read their parameters and
// do nothing yet. No view screen and no pointer yet.
#pragma once

#include "simdisplay/disp_state.h"
#include "simengine/sim_device.h"

// The device (lom436_table.cpp, beside the command table).
extern const SimDevice SIM_DEVICE_LOM436;
extern const DispLineage DISP_LINEAGE_LOM436;

void lom436_init(SimModule& m);
void lom436_power_on(SimModule& m);
