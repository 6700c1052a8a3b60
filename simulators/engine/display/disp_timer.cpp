/*
 * Counts the 100 ms ticks for the beep and the blink plane, and merges the cursor's countdown from
 * the terminal window into the same tick.
 */
#include "engine/display/disp_timer.h"

#include "engine/display/termwin.h"

void timer_power_on(Display& d)
{
    d.timers = TimerState{};
}

void timer_blink_period(Display& d, int period)
{
    // Only the low four bits count, so 16 acts as 0 and stops the blinking.
    d.timers.blink_period = uint8_t(period & 15);
    d.timers.blink_countdown = d.timers.blink_period;
    d.timers.blink_phase = 0;
    disp_refresh(d, d.geo.full());
}

bool timer_tick(Display& d)
{
    const bool cursor = termwin_tick(d);
    if (d.timers.beep)
        --d.timers.beep;
    TimerState& t = d.timers;
    // With period 5 the phase flips every 5 ticks, so a full cycle takes 10. A zero countdown is
    // never decremented.
    if (t.blink_countdown && --t.blink_countdown == 0 && t.blink_period) {
        t.blink_countdown = t.blink_period;
        t.blink_phase ^= 1;
        disp_refresh(d, d.geo.full());
    }
    return cursor;
}

int timer_tick_due(const Display& d, bool blink_shows)
{
    const TimerState& t = d.timers;
    const int blink = blink_shows && t.blink_period ? t.blink_countdown : 0;
    return timer_sooner(blink, termwin_tick_due(d));
}
