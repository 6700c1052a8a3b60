// Fuzz target: any byte stream fed to a Zolt436-D module (display commands of every group,
// uploads whose fonts, pictures and macros then draw, touch samples between the bytes).
// Waits of the firmware pass at once through a clock that only counts.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/display/touch_area.h"

namespace {

struct CountingClock : SimClock {
    uint64_t now = 0;
    uint64_t now_ms() override { return now; }
    void sleep_ms(uint32_t ms) override { now += ms; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto m = sim_create(SIM_ZOLT436_D);
    CountingClock clock;
    m->clock = &clock;
    sim_start(*m);
    sim_wait_idle(*m, 2000);
    // The first byte, when it is 0xF5, asks for touches at the following points between the
    // slices of the rest.
    std::span<const uint8_t> bytes(data, size);
    bool touches = !bytes.empty() && bytes[0] == 0xF5;
    size_t slice = touches ? 64 : bytes.size();
    for (size_t at = touches ? 1 : 0; at < bytes.size(); at += slice) {
        std::span<const uint8_t> part = bytes.subspan(at, std::min(slice, bytes.size() - at));
        sim_input_write(*m, part);
        sim_wait_idle(*m, 2000);
        if (touches) {
            touch_publish_sample(m->display.touch, part[0] & 1, part[0],
                                 part.size() > 1 ? part[1] : 0);
            sim_wake(*m);
            sim_wait_idle(*m, 2000);
            for (int i = 0; i < 8; ++i)
                sim_tick(*m);
        }
    }
    sim_stop(*m);
    return 0;
}
