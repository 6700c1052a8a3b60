// What the emulated module tells its surroundings (the program's window, a test).
//
// The calls come on the firmware thread, except where a call says otherwise; an observer
// that touches widgets must pass the call on by a queued call. Every method has an empty
// default, so an observer overrides only what it shows.
//
// The display's changes (on_display_changed, on_colours_changed) also come from the
// program's ticks (sim_ticks, on the program's thread: a blink flip, a palette step), and
// mostly while the display's lock is held: an observer never reads the display in the call
// itself, whichever thread it comes on.
#pragma once

#include <cstdint>
#include <string>

struct SimObserver {
    virtual ~SimObserver() = default;
    // A byte that starts no command and that no terminal layer took.
    virtual void on_plain_char(uint8_t byte) {}
    // Display memory changed inside the rectangle (inclusive pixel coordinates).
    virtual void on_display_changed(int x1, int y1, int x2, int y2) {}
    // Only the screen colours of the rectangle changed, display memory did not (a palette
    // step); an observer that keeps no copy of display memory takes it as a change of it.
    virtual void on_colours_changed(int x1, int y1, int x2, int y2)
    {
        on_display_changed(x1, y1, x2, y2);
    }
    // The module restarts (power-on pass of the firmware), with the reset cause.
    virtual void on_power_on(int cause) {}
    // The host link's baud rate changed (command '+', or the settings' rate at power-on).
    virtual void on_baud(int rate) {}
    // An error the user should see, with its title (the upload overflow of the Zolt436-D).
    virtual void on_message(const std::string& title, const std::string& text) {}
    // The COM link's port (its number) has gone (com_link_lost); on the link's thread, or on
    // the program's while it polls the link.
    virtual void on_port_gone(int port) {}
    // Beep for a number of 100 ms ticks.
    virtual void on_beep(int ticks) {}
    // Bytes were put into the output ring (a terminal may fetch them).
    virtual void on_output() {}
    // The firmware waits again after running commands, or a countdown it started ends before
    // the program's planned tick (sim_tick.h): ports, backlight and the tick plan may have
    // changed. Only while a program plans the ticks (SimTickPlan::used).
    virtual void on_settled() {}
};
