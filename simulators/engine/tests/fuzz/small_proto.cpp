// Fuzz target: bytes from the COM port into the small-protocol server (frames, sums,
// address frames, requests); the first byte chooses the module's RS-485 address.
#include <cstddef>
#include <cstdint>

#include "engine/fw_thread.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"
#include "engine/small_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // Only the rings take part: a module without a display device.
    static const SimDevice rings_only{.name = "rings", .groups = {}};
    static auto m = sim_create_with(model_row(SIM_ZOLT436_D), rings_only);
    m->input.clear();
    m->output.clear();
    const uint8_t own = data[0] & 7;
    SmallProtoServer sp = smallproto_new(own);
    for (size_t i = 1; i < size; ++i) {
        if (i % 97 == 0)
            m->output.write(std::span<const uint8_t>(data, std::min<size_t>(size, 40)));
        if (smallproto_parse(sp, data[i], m->input.room()))
            smallproto_answer(sp, *m, own);
    }
    return 0;
}
