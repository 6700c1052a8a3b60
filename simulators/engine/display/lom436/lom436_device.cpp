#include "simlom436/lom436_device.h"

#include "simengine/sim_module.h"

namespace {

// 8 patterns of 8 x 4, rows top to bottom.
constexpr uint8_t PATTERNS[8][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x88, 0x22, 0x88, 0x22},
    {0xAA, 0x55, 0xAA, 0x55}, {0x77, 0xDD, 0x77, 0xDD}, {0x44, 0x88, 0x11, 0x22},
    {0x44, 0x22, 0x11, 0x88}, {0x44, 0xAA, 0x11, 0xAA},
};

}  // namespace

const DispLineage DISP_LINEAGE_LOM436 = {
    .blink_plane = false,
    .text_plane = false,
    .command_planes = 0,
    .patterns = {.rows = &PATTERNS[0][0], .count = 8, .width = 8, .height = 4},
    .fonts = {},
    .bar_count = 16,
    .touch_areas = 1,
    .menu_slots = 1,
};

void lom436_init(SimModule& m)
{
    sim_display_init(m, DISP_LINEAGE_LOM436);
}

void lom436_power_on(SimModule& m)
{
    sim_ports_power_on(m, 0);
    std::lock_guard hold(m.display.mem_lock);
    disp_power_on(m.display);
}
