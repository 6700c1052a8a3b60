// Arbitrary bytes through the interpreter of each lineage, with a small memory image that
// holds the same bytes (so macro tables point anywhere): no crash, no hang, no access
// outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto id = SimModelId(data[0] % SIM_MODEL_COUNT);
    const uint32_t image = 1024u * (1u + data[1] % 12u);
    auto m = sim_create(id, image);
    const std::vector<uint8_t> stream(data + 2, data + size);
    for (size_t i = 0; i < stream.size() && i < image; ++i)
        m->flash.bytes[i] = stream[i];
    sim_run_sync(*m, stream, 200000);
    if (flash_size(m->flash) != image)
        std::abort();
    return 0;
}
