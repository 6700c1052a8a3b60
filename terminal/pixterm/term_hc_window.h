// The hardcopy window on a desktop: while a read-out runs, the picture so far is written to a
// folder of Pixterm's own and the window helper (hcwindow, beside the programs in libexec)
// shows it 1:1 as it grows; the ready message goes there too, and the helper puts the
// finished picture on the clipboard, where it stays after Pixterm has ended. Pixterm itself
// opens no window; the helper's window ends with Pixterm. Without a display (or without the
// helper) nothing is started and the console's row count is all the user sees.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>

#include "imaging/picture/dib.h"

struct Term;

struct TermHcWindow {
    std::string folder;  // empty: no window
    pid_t pid = -1;
    uint64_t written_at = 0;  // clock_now_ms() of the last picture written
    bool dirty = false;       // rows came since
};

// Starts the window for the picture, placed 20 right of and 40 below the terminal window's
// corner where the desktop tells where that is (the screen's corner otherwise). False when
// there is no display, no helper, or it did not start.
bool term_hc_window_open(Term& t, TermHcWindow& w, const DibImage& picture);

// Whether the window is still there to take the ready message.
bool term_hc_window_showing(const TermHcWindow& w);

// Called on every turn of the read-out, changed when rows came: the picture is written for
// the window at most every 100 ms, and rows that came meanwhile follow once that time has
// passed, also while nothing more arrives.
void term_hc_window_update(TermHcWindow& w, const DibImage& picture, bool changed);

// Shows the finished picture and the message in the window (which puts the picture on the
// clipboard).
void term_hc_window_ready(TermHcWindow& w, const DibImage& picture, const std::string& message);

// Waits until the message has been read and the window has closed (or the helper has ended).
// stop, asked every 50 ms, ends the wait early and closes the window; the clipboard keeps
// the picture. Lets go of the window either way.
void term_hc_window_wait(TermHcWindow& w, const std::function<bool()>& stop);

// Ends the window (the read-out was stopped or failed) and removes its files.
void term_hc_window_close(TermHcWindow& w);
