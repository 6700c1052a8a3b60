// The Zolt436-D's output port and beep ('YW', 'YS'), and its display timers: beep countdown,
// blink period of the blink plane ('QZ') and the terminal cursor's blink countdown.
#pragma once

#include <cstdint>

#include "simengine/disp_state.h"

void ioport_power_on(Display& d);
// 'YW' n b: n AND 15 = 0 writes the byte; 1..8 (and their aliases) change bit (n - 1) AND 7 by
// b AND 3: 0 clear, 1 set, 2 toggle, 3 nothing.
void ioport_write_bits(Display& d, int n, int b);
// 'YS' b: a beep of b ticks (0: none).
void ioport_beep(Display& d, int ticks);
// 'QZ' b: blink period b AND 15 ticks (0 stops blinking and shows the picture plane).
void timer_blink_period(Display& d, int period);
// The 100 ms tick of the display: beep, blink phase, cursor countdown.
void timer_tick(Display& d);
