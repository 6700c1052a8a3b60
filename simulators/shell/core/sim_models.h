// The description of each simulator program (sim_description.h), by model.
#pragma once

#include "shell/core/sim_description.h"

// The Zolt436-D: 240 x 128 with touch, module picture with outline and 90-degree view.
const SimDescription& sim_desc_zolt436d();

// A member of the LOM436 family (the LOM436-D for any other model): its front, key grid and
// port panels.
const SimDescription& sim_desc_lom436(SimModelId id);

// The LOM450-E: 320 x 240 with a blink plane, zoom 1 and 2, I/O port and keyboard panels.
const SimDescription& sim_desc_lom450e();

// The LOM450K-E: 320 x 240 in colour, with the I/O port, keyboard and analog-input panels.
const SimDescription& sim_desc_lom450ke();
