// Display commands that the 1-bit lineages share, and the helpers every device's display
// handlers use: the hold on the display for one command and the rectangle reader.
#pragma once

#include <mutex>

#include "simdisplay/disp_state.h"

struct SimModule;

// Holds the display for one command: the display memory's lock, drawing on the planes the
// lineage's commands start with (the Zolt436-D: blink and picture plane), terminal drawing
// off.
struct DispCommand {
    explicit DispCommand(SimModule& m);
    Display& d;
    std::lock_guard<std::mutex> hold;
};

// A rectangle parameter (two points in order), limited to the display.
DispRect sim_read_disp_rect(SimModule& m);

// Group 'R' by the sub-letter in m.current: 'RL' clear, 'RS' set, 'RI' invert the area; 'RM'
// b fill with pattern b; 'RO' b frame with pattern b inside; 'RR' b and 'RT' b decorated
// frame b (set, or replacing).
void cmd_display_area(SimModule& m);
// Group 'D': 'DL' clear, 'DS' set, 'DI' invert the whole display; 'DA' off and 'DE' on;
// 'DN' and 'DC' show-clipboard off and on.
void cmd_display_whole(SimModule& m);
