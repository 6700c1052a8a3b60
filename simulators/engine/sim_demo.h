// The built-in demonstration stream of each model: an upload that programs a few macros
// into an empty image and restarts the module, which then runs them. It opens with FF,
// "program " and the model name, as the modules' uploads do.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/model_table.h"

std::vector<uint8_t> sim_demo_stream(SimModelId id);

// A macro of a demonstration: entry n of the table at an image offset.
struct SimDemoMacro {
    uint32_t table;
    uint32_t n;
    std::vector<uint8_t> body;
};
// The upload of an image holding the macros behind the model's tables: the opening, the
// programming records and the restart.
std::vector<uint8_t> sim_demo_upload(const ModelRow& row, const std::vector<SimDemoMacro>& macros);
