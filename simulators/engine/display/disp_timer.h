// The display's timers: the beep countdown, the blink period of the blink plane ('QZ') and its
// phase, and the terminal cursor's blink countdown, counted by the 100 ms tick.
#pragma once

#include <cstdint>

#include "simdisplay/disp_state.h"

void timer_power_on(Display& d);
// 'QZ' b: blink period b AND 15 ticks (0 stops blinking and shows the picture plane).
void timer_blink_period(Display& d, int period);
// The 100 ms tick of the display: beep, blink phase, cursor countdown.
void timer_tick(Display& d);
