// The display devices of the LOM450-E (320 x 240, a graphics plane with a blink plane behind
// it and a text plane, 16 patterns of 16 x 16, 256 bars, 16 touch menus) and the LOM450K-E
// (320 x 240 at one byte a pixel through the colour palette).
//
// Bound so far: the engine's commands and, on the LOM450-E, the area, pattern, line and pen,
// blinking, clipboard, display on/off, port, backlight and beep commands with the view's
// screen (lom450e_cmds.h); on the LOM450K-E the colour, palette, area, line, clipboard,
// hardcopy and port commands with its screen and colours (lom450k_cmds.h), its analog inputs
// (lom450k_analog.h), its colour frames (lom450k_frames.h), and on both the bars, touch areas,
// picture keys and touch menus of the
// engine with the lineage's hooks (lom450_hooks.h), the terminal and the character display
// (lom450_term.h); the other groups read their parameters and do nothing yet.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/sim_device.h"

struct ModelRow;

// The devices (lom450_table.cpp, beside the command tables).
extern const SimDevice SIM_DEVICE_LOM450E;
extern const SimDevice SIM_DEVICE_LOM450KE;
extern const DispLineage DISP_LINEAGE_LOM450E;
extern const DispLineage DISP_LINEAGE_LOM450KE;

// The built-in patterns 0..16 (0 empty), 32 bytes each: 16 rows of two bytes.
constexpr int LOM450_BUILTIN_PATTERNS = 16;
const uint8_t* lom450_builtin_patterns();

void lom450e_init(SimModule& m);
void lom450ke_init(SimModule& m);
// The LOM450K-E's demonstration stream (lom450k_demo.cpp).
std::vector<uint8_t> lom450k_demo_stream(const ModelRow& row);
