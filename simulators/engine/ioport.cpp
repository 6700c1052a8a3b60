/*
 * Keeps the display's output byte and its beep and blink timers. Commands set these values;
 * timer_tick counts the timers down and asks for a full refresh when the blink phase flips.
 */
#include "simengine/ioport.h"

#include "simengine/termwin.h"

void ioport_power_on(Display& d)
{
    // The output byte starts at 255 without being written to the port.
    d.port.output = 0xFF;
    d.timers = TimerState{};
}

void ioport_write_bits(Display& d, int n, int b)
{
    uint8_t out = d.port.output;
    if ((n & 15) == 0) {
        out = uint8_t(b);
    } else {
        // Bit numbers repeat every 8: n = 10 gives (10 - 1) & 7 = 1, mask 0x02.
        uint8_t mask = uint8_t(1 << ((n - 1) & 7));
        switch (b & 3) {
        case 0: out = uint8_t(out & ~mask); break;
        case 1: out = uint8_t(out | mask); break;
        case 2: out = uint8_t(out ^ mask); break;
        default: break;
        }
    }
    d.port.output = out;
    if (d.observer)
        d.observer->disp_port_changed(out);
}

void ioport_beep(Display& d, int ticks)
{
    disp_beep(d, ticks & 0xFF);
}

void timer_blink_period(Display& d, int period)
{
    d.timers.blink_period = uint8_t(period & 15);
    d.timers.blink_countdown = d.timers.blink_period;
    d.timers.blink_phase = 0;
    disp_refresh(d, DISP_FULL);
}

void timer_tick(Display& d)
{
    termwin_tick(d);
    if (d.timers.beep)
        --d.timers.beep;
    TimerState& t = d.timers;
    // Period 3 flips the phase on every third tick; period 0 leaves the countdown at 0.
    if (t.blink_countdown && --t.blink_countdown == 0 && t.blink_period) {
        t.blink_countdown = t.blink_period;
        t.blink_phase ^= 1;
        disp_refresh(d, DISP_FULL);
    }
}
