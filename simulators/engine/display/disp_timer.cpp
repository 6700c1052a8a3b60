#include "simdisplay/disp_timer.h"

#include "simdisplay/termwin.h"

void timer_power_on(Display& d)
{
    d.timers = TimerState{};
}

void timer_blink_period(Display& d, int period)
{
    d.timers.blink_period = uint8_t(period & 15);
    d.timers.blink_countdown = d.timers.blink_period;
    d.timers.blink_phase = 0;
    disp_refresh(d, d.geo.full());
}

void timer_tick(Display& d)
{
    termwin_tick(d);
    if (d.timers.beep)
        --d.timers.beep;
    TimerState& t = d.timers;
    if (t.blink_countdown && --t.blink_countdown == 0 && t.blink_period) {
        t.blink_countdown = t.blink_period;
        t.blink_phase ^= 1;
        disp_refresh(d, d.geo.full());
    }
}
