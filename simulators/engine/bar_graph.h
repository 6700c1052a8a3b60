// Bar graphs of the Zolt436-D: 32 bars, each a rectangle in which a value is shown as a bar
// growing from one edge or as a needle, always drawn by difference (only the strip between
// the old and the new end changes).
#pragma once

#include <cstdint>

#include "simengine/disp_state.h"

// Bar number of a command (1..32, taken modulo 32) to its index.
inline int bar_index(int number)
{
    return (number - 1) & (BAR_COUNT - 1);
}

// Defines bar n over the current window (direction 'L', 'R', 'O' or 'U') and draws it empty.
void bar_define(Display& d, uint8_t direction, int n, int start, int end, int type, int pattern);
// Moves bar n to a value (clamped to its range); nothing for an undefined bar.
void bar_set_value(Display& d, int n, int value);
// Draws bar n from scratch.
void bar_draw(Display& d, int n);
// start + the last value set (clamped); 0 for an undefined bar.
int bar_value(const Display& d, int n);
// Marks bar n undefined; with clear its rectangle is cleared on both planes first. The touch
// areas bound to it are removed.
void bar_delete(Display& d, int n, bool clear);
// The value a touch point selects on bar n, set with bar_set_value. True when the drawn
// position changed.
bool bar_value_at(Display& d, int n, int32_t x, int32_t y);
