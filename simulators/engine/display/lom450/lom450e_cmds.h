// The LOM450-E's display commands as handlers of its command table, its own state beside the
// display, and the view's screen: picture A is graphics OR text, picture B is (graphics XOR
// blink) OR text, both blank while the display is off.
//
// Patterns: 0 is no pattern (every pixel), 1..16 the built-in 16 x 16 patterns. A number
// above 16 names a user pattern of the memory image, which is not read yet: the loaded
// pattern stays, as when the image holds no pattern font.
#pragma once

#include <atomic>
#include <cstdint>

#include "simdisplay/disp_state.h"
#include "simengine/sim_device.h"

struct SimModule;

struct Lom450eState : SimDeviceState {
    int area_pattern = 1;     // pattern loaded for 'RM' and 'RO' (0: none loaded)
    int clip_buffer = 0;      // clipboard buffer of the clipboard commands ('CN')
    bool blink_data = false;  // the blink plane may hold set pixels
    // The view's backlight: 0, 1 or 2 ('YL' b AND 3; 3 keeps it). Read by the window.
    std::atomic<int> backlight_state{1};
};

Lom450eState& lom450e_state(SimModule& m);

// Hooks of the device.
void lom450e_init_state(SimModule& m);
void lom450e_power_on(SimModule& m);
void lom450e_tick(SimModule& m);
void lom450e_screen(SimModule& m, const DispRect& r, DispScreen& out);
int lom450e_blink_phase(SimModule& m);

// Groups by the sub-letter in m.current: 'R' areas, 'G' lines and points, 'Q' blinking,
// 'C' clipboard, 'Y' port and backlight; 'J' beeps.
void lom450e_cmd_area(SimModule& m);
void lom450e_cmd_graphics(SimModule& m);
void lom450e_cmd_blink(SimModule& m);
void lom450e_cmd_clip(SimModule& m);
void lom450e_cmd_port(SimModule& m);
void lom450e_cmd_beep(SimModule& m);
