// The built-in demonstration stream of each model: an upload that programs a few macros
// into an empty image and restarts the module, which then runs them. It opens with FF,
// "program " and the model name, as the modules' uploads do.
#pragma once

#include <cstdint>
#include <vector>

#include "simengine/model_table.h"

std::vector<uint8_t> sim_demo_stream(SimModelId id);
