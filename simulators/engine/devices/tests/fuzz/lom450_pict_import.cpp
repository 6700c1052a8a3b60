// Fuzz target: arbitrary bytes as a picture file dropped on the LOM450-E and the LOM450K-E;
// a command the import makes is run by the module, the file itself also lies in the memory
// image behind picture 0: no crash, no access outside the file or the image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/display/lom450/lom450_pict.h"
#include "engine/display/lom450/lom450_pict_import.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> file(data, size);
    const int x = size > 0 ? data[0] * 2 : 0, y = size > 1 ? data[1] : 0;
    for (const bool colour : {false, true}) {
        PictImport r = lom450_import_bytes(file, x, y, colour);
        if (r.result != PictImportResult::Command)
            continue;
        auto m = sim_create(colour ? SIM_LOM450K_E : SIM_LOM450_E, 96u * 1024u);
        const uint32_t at = 1024;
        for (size_t i = 0; i < size && at + i < m->flash.bytes.size(); ++i)
            m->flash.bytes[at + i] = data[i];
        m->flash.bytes[LOM450_PICT_DIRECTORY] = uint8_t(at);
        m->flash.bytes[LOM450_PICT_DIRECTORY + 1] = uint8_t(at >> 8);
        m->flash.bytes[LOM450_PICT_DIRECTORY + 2] = 0;
        const uint8_t draw_stored[] = {27, 'U', 'W', 1, 27, 'U', 'I', 5, 0, 5, 0, 0};
        r.command.insert(r.command.end(), std::begin(draw_stored), std::end(draw_stored));
        sim_run_sync(*m, r.command, 400000);
    }
    return 0;
}
