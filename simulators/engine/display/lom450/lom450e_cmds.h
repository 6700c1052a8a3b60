// The LOM450-E's display commands as handlers of its command table, its own state beside the
// display, and the view's screen: picture A is graphics OR text, picture B is (graphics XOR
// blink) OR text, both blank while the display is off.
//
// Patterns: 0 is no pattern (every pixel), 1..16 the built-in 16 x 16 patterns, higher
// numbers the glyphs of the memory image's pattern font (lom450e_looks.h); each use loads its
// pattern record (area, line, text) first.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/sim_device.h"
#include "engine/display/lom450/lom450_io.h"
#include "engine/display/lom450/lom450e_looks.h"

struct SimModule;
struct CmdArgs;

struct Lom450eState : Lom450IoState {
    // Numbers of the patterns in the display's pattern records (0: none loaded).
    std::array<int, 3> patterns{};
    LomFrame frame;           // the frame loaded last
    int clip_buffer = 0;      // clipboard buffer of the clipboard commands ('CN')
    bool blink_data = false;  // the blink plane may hold set pixels
    // The view's backlight: 0, 1 or 2 ('YL' b AND 3; 3 keeps it). Read by the window.
    std::atomic<int> backlight_state{1};
};

Lom450eState& lom450e_state(SimModule& m);

// Hooks of the device.
void lom450e_init_state(SimModule& m);
void lom450e_power_on(SimModule& m);
void lom450e_idle(SimModule& m);
void lom450e_program_prepare(SimModule& m);
void lom450e_screen(SimModule& m, const DispRect& r, DispScreen& out);
// Ticks until the display next changes: the cursor, and the blink phase while it shows.
int lom450e_tick_due(SimModule& m);
int lom450e_blink_phase(SimModule& m);

// Groups by the sub-letter: 'R' areas and frames, 'G' lines and points, 'Q'
// blinking, 'C' clipboard, 'Y' port and backlight, 'B' bars, 'Z' strings, 'DU' automatic
// display update; 'J' beeps, 'H' the hardcopy reply.
void lom450e_cmd_area(SimModule& m, const CmdArgs& a);
void lom450e_cmd_graphics(SimModule& m, const CmdArgs& a);
void lom450e_cmd_blink(SimModule& m, const CmdArgs& a);
void lom450e_cmd_clip(SimModule& m, const CmdArgs& a);
void lom450e_cmd_port(SimModule& m, const CmdArgs& a);
void lom450e_cmd_beep(SimModule& m, const CmdArgs& a);
void lom450e_cmd_bar(SimModule& m, const CmdArgs& a);
void lom450e_cmd_string(SimModule& m, const CmdArgs& a);
void lom450e_cmd_update(SimModule& m, const CmdArgs& a);
void lom450e_cmd_hardcopy(SimModule& m, const CmdArgs& a);

// The hardcopy reply: a 1-bit BMP file of the whole display (9662 bytes), a set pixel black.
std::vector<uint8_t> lom450e_hardcopy(Display& d);
