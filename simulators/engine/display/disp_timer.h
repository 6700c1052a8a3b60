// The display's timers: the beep countdown, the blink period of the blink plane ('QZ') and its
// phase, and the terminal cursor's blink countdown, counted by the 100 ms tick.
#pragma once

#include <cstdint>

#include "engine/display/disp_state.h"

void timer_power_on(Display& d);
// 'QZ' b: blink period b AND 15 ticks (0 stops blinking and shows the picture plane).
void timer_blink_period(Display& d, int period);
// The 100 ms tick of the display: beep, blink phase, cursor countdown. True when the cursor's
// blink is due (the firmware's next wait takes it).
bool timer_tick(Display& d);
// Ticks until the tick next changes what the display shows (a blink of the cursor, or of the
// blink plane when its flips show: `blink_shows`); 0 when nothing blinks.
int timer_tick_due(const Display& d, bool blink_shows);
// The shorter of two tick counts where 0 means none.
inline int timer_sooner(int a, int b)
{
    return a == 0 ? b : b == 0 ? a : a < b ? a : b;
}
