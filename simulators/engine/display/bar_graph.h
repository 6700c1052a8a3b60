// Bar graphs: the lineage's number of bars (32 on the Zolt436-D), each a rectangle in which a value
// is shown as a bar growing from one edge or as a needle, always drawn by difference (only the
// strip between the old and the new end changes).
#pragma once

#include <array>
#include <cstdint>

#include "engine/display/disp_state.h"

// Bar number of a command (1..count, taken modulo the lineage's bar count, a power of 2)
// to its index.
inline int bar_index(const Display& d, int number)
{
    return (number - 1) & int(d.bars.size() - 1);
}

// Defines bar n over the current window (direction 'L', 'R', 'O' or 'U') and draws it empty
// when the lineage does so. On 8-bit displays the bar keeps its frame, bar and background
// colours: it grows in the bar colour (in its pattern on the background) and shrinks in the
// background; a transparent bar colour inverts instead.
void bar_define(Display& d, uint8_t direction, int n, int start, int end, int type, int pattern,
                std::array<uint8_t, 3> colours = {7, 7, 0});
// Moves bar n to a value (clamped to its range); nothing for an undefined bar.
void bar_set_value(Display& d, int n, int value);
// Draws bar n from scratch.
void bar_draw(Display& d, int n);
// start + the last value set (clamped); 0 for an undefined bar.
int bar_value(const Display& d, int n);
// Marks bar n undefined; with clear its rectangle is cleared on both planes (8-bit: in the
// lineage's clear colour) first. The touch
// areas bound to it are removed.
void bar_delete(Display& d, int n, bool clear);
// The value a touch point selects on bar n, set with bar_set_value. True when the drawn
// position changed.
bool bar_value_at(Display& d, int n, int32_t x, int32_t y);
