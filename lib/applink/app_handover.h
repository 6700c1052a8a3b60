// Waiting for another program's window to take what was handed to it (a file to show).
//
// A program that hands a file to a running one (a compiler to a simulator, a second start
// of a program to its first instance) learns that the file was taken when the window has
// handled the messages posted before a PIPE_MSG_SYNC. A window that has not taken it after
// APP_SAY_WAIT_MS is likely stopped or hanging: the caller is told at once, to say which
// program it waits for and how to stop the wait; one that has not taken it at the wait's
// bound has not taken it, and that is no success.
#pragma once

#include "proglink/link_core.h"

#include <functional>
#include <string>
#include <sys/types.h>

// How long a wait for a window to take a file lasts before it is said.
constexpr int APP_SAY_WAIT_MS = 2000;
// The longest wait for a running program to take a file handed to it.
constexpr int APP_TAKE_WAIT_MS = 60000;

// APP_TAKE_WAIT_MS, or the milliseconds the environment's DMS_HANDOFF_WAIT_MS gives (a whole
// number of 1 or more; anything else is ignored), so that tests of a stopped program need not
// wait a minute.
int app_take_wait_ms();

enum class AppTaken {
    TAKEN,      // the window has handled everything posted to it before
    GONE,       // the window went (its program ended) before it had taken it
    NOT_TAKEN,  // it has not taken it within the wait's bound
    STOPPED,    // an ending signal was noted (platform/signals.h): the wait was stopped
};

// Waits up to wait_ms until window has handled everything this program posted to it before
// (serving the link meanwhile). After APP_SAY_WAIT_MS without an answer from a window that
// is still there, on_long_wait (when given) is called once.
AppTaken app_wait_taken(Link& link, uint32_t window, int wait_ms,
                        const std::function<void()>& on_long_wait = {});

// A wait's length in words: "2 s", "200 ms".
std::string app_wait_words(int ms);

// The process that owns the window; 0 when it is gone.
pid_t app_window_pid(Link& link, uint32_t window);
