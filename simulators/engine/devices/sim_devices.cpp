/*
 * Resolves a model to a running device in two steps, from model row to lineage and from lineage to
 * device, then builds the module from both.
 */
#include "engine/devices/sim_devices.h"

#include "engine/fw_thread.h"
#include "engine/display/lom436/lom436_device.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/zolt436/zolt436_device.h"

const SimDevice& sim_device(SimLineage lineage)
{
    switch (lineage) {
    case SimLineage::ZOLT436: return SIM_DEVICE_ZOLT436;
    case SimLineage::LOM450: return SIM_DEVICE_LOM450E;
    case SimLineage::LOM450K: return SIM_DEVICE_LOM450KE;
    case SimLineage::LOM436: return SIM_DEVICE_LOM436;
    }
    // Reached only by a value outside the enumerators listed above.
    return SIM_DEVICE_ZOLT436;
}

std::unique_ptr<SimModule> sim_create(SimModelId id, uint32_t image_bytes)
{
    const ModelRow& row = model_row(id);
    return sim_create_with(row, sim_device(row.lineage), image_bytes);
}
