// Another program's top-level window on the X display, found by its exact title as xwininfo
// and xprop (x11-utils) report it: where its inside is on the screen, its size, whether it is
// shown, the frame the window manager put around it and the process that owns it. And a key
// pressed in such a window.
#pragma once

#include <string>

struct XWindow {
    bool found = false;
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;       // the inside
    int left = 0, right = 0, top = 0, bottom = 0;  // the frame's extents (0 without a manager)
    int pid = 0;                                   // _NET_WM_PID, 0 when not set
    unsigned long id = 0;                          // the X window
};

// display: as for the tools' -display; empty for $DISPLAY.
XWindow x_window(const std::string& title, const std::string& display = "");

// Sends the window a press of the key with that keysym (0xff1b: Escape), as a key typed
// while it has the focus; false when the window or the key is not there.
bool x_press_key(const XWindow& window, unsigned keysym, const std::string& display = "");
