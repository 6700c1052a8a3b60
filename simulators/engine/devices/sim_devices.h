// The display device of each lineage, and modules made from a model's row with it: the one
// place that maps a model to its device.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/model_table.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"

// The device of a lineage.
const SimDevice& sim_device(SimLineage lineage);

// A fresh module of a model with an empty (all 0xFF) image of size bytes (0: the model's
// default size), run by its lineage's device.
std::unique_ptr<SimModule> sim_create(SimModelId id, uint32_t image_bytes = 0);
