// The LOM450K-E's display and I/O commands as handlers of its command table, and its device
// hooks: one byte a pixel drawn in the colours of the 'F' group, the palette commands
// ('FP', the bank moves and palette blinking and cycling of 'Q'), the clipboard with its
// palette copies, the hardcopy as an 8-bit BMP file and the view's screen and colours (the
// analog inputs: lom450k_analog.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdArgs;
struct DispScreen;

// Hooks of the device.
void lom450k_init_state(SimModule& m);
void lom450k_power_on(SimModule& m);
bool lom450k_tick(SimModule& m);
int lom450k_tick_due(SimModule& m);
void lom450k_idle_events(SimModule& m);
// Before memory programming: port scanning, matrix inputs, processes and analog inputs off.
void lom450k_program_prepare(SimModule& m);
void lom450k_screen(SimModule& m, const DispRect& r, DispScreen& out);
void lom450k_screen_colours(SimModule& m, std::array<uint32_t, 256>& out);

// The backlight level (0..15) the view shows now.
int lom450k_backlight_level(SimModule& m);

// The whole display as the hardcopy reply sends it: an 8-bit BMP file of 77878 bytes with
// palette A (each component c as c x 17) and the rows bottom-up.
std::vector<uint8_t> lom450k_hardcopy(SimModule& m);

// Groups by the sub-letter.
void lom450k_cmd_colour(SimModule& m, const CmdArgs& a);    // 'F'
void lom450k_cmd_whole(SimModule& m, const CmdArgs& a);     // 'D'
void lom450k_cmd_area(SimModule& m, const CmdArgs& a);      // 'R'
void lom450k_cmd_graphics(SimModule& m, const CmdArgs& a);  // 'G'
void lom450k_cmd_bank(SimModule& m, const CmdArgs& a);      // 'Q'
void lom450k_cmd_clip(SimModule& m, const CmdArgs& a);      // 'C'
void lom450k_cmd_port(SimModule& m, const CmdArgs& a);      // 'Y'
void lom450k_cmd_picture(SimModule& m, const CmdArgs& a);   // 'U' ('UA', 'UP', 'UT', 'UH')
