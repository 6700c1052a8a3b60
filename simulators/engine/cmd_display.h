// Display commands that the 1-bit lineages share, and the helpers every device's display
// handlers use: the hold on the display for one command and the rectangle reader.
#pragma once

#include <cstdint>
#include <mutex>

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdArgs;
struct DispScreen;

// Holds the display for one command: the display memory's lock, drawing on the planes the
// lineage's commands start with (the Zolt436-D: blink and picture plane), terminal drawing
// off.
struct DispCommand {
    explicit DispCommand(SimModule& m);
    Display& d;
    std::lock_guard<std::mutex> hold;
};

// Group 'R' by the sub-letter: 'RL' clear, 'RS' set, 'RI' invert the area; 'RM'
// b fill with pattern b; 'RO' b frame with pattern b inside; 'RR' b and 'RT' b decorated
// frame b (set, or replacing).
void cmd_display_area(SimModule& m, const CmdArgs& a);
// Group 'D': 'DL' clear, 'DS' set, 'DI' invert the whole display; 'DA' off and 'DE' on;
// 'DN' and 'DC' show-clipboard off and on.
void cmd_display_whole(SimModule& m, const CmdArgs& a);
// Group 'G' of the 1-bit lineages by the sub-letter: 'GD' line (its end is
// remembered), 'GW' line from the remembered point, 'GP' point, 'GR' pen rectangle, 'GV' line
// link mode b AND 7, 'GZ' pen width and height (1..16 each).
void cmd_display_lines(SimModule& m, const CmdArgs& a);

// The part of group 'Z' (strings) the Zolt436-D and the LOM450-E share, on the held display:
// 'ZL', 'ZR', 'ZC' draw the text at the point; 'ZZ' zoom 1 .. zoom_mask + 1 each, 'ZF' font,
// 'ZY' gap b AND 15, 'ZV' link mode b AND 7, 'ZW' rotation b AND rotation_mask. False for any
// other sub-letter (the lineage's own).
bool cmd_display_string(Display& d, const CmdArgs& a, int zoom_mask, int rotation_mask);

// The view's two pictures of a 1-bit display over the rows of r (whole bytes): a and b make
// the bytes of picture A and B from the bytes of the picture (graphics), blink and terminal
// (text) planes; with blank_when_off both are blank while the display is off.
using ScreenBits = uint8_t (*)(uint8_t picture, uint8_t blink, uint8_t text);
void sim_screen_planes(SimModule& m, const DispRect& r, DispScreen& out, ScreenBits a, ScreenBits b,
                       bool blank_when_off);

// The tick of a display whose timers are the shared ones (blink plane, terminal cursor, beep),
// and the ticks until it next changes something (sim_device.h: tick, tick_due): the blink
// phase's flips count only while the pictures a and b make differ.
bool sim_display_tick(SimModule& m);
int sim_display_tick_due(SimModule& m, ScreenBits a, ScreenBits b);
