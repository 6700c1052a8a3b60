#include "simdevices/sim_devices.h"

#include "simengine/fw_thread.h"
#include "simlom436/lom436_device.h"
#include "simlom450/lom450_device.h"
#include "simzolt436/zolt436_device.h"

const SimDevice& sim_device(SimLineage lineage)
{
    switch (lineage) {
    case SimLineage::ZOLT436: return SIM_DEVICE_ZOLT436;
    case SimLineage::LOM450: return SIM_DEVICE_LOM450E;
    case SimLineage::LOM450K: return SIM_DEVICE_LOM450KE;
    case SimLineage::LOM436: return SIM_DEVICE_LOM436;
    }
    return SIM_DEVICE_ZOLT436;
}

std::unique_ptr<SimModule> sim_create(SimModelId id, uint32_t image_bytes)
{
    const ModelRow& row = model_row(id);
    return sim_create_with(row, sim_device(row.lineage), image_bytes);
}
