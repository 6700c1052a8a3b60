// Where the running program lies, and starting another program of the suite.
#pragma once

#include "applink/app_window.h"

#include <functional>
#include <string>
#include <vector>

// The running program's directory with a trailing '/'.
std::string app_program_dir();

// Starts program (a path) with the arguments exactly as given, no shell involved, in the
// program's own directory (the path up to its last separator; the caller's directory when
// the path has none), without waiting. True when the process was started; otherwise false
// with the reason in *error.
bool app_launch(const std::string& program, const std::vector<std::string>& args,
                std::string* error = nullptr);

// How a program started by app_launch_watched came up.
enum class AppUp {
    NOT_STARTED,  // it could not be started: error says why
    FAILED,       // it ended with an error before its window appeared: error says how ("exit
                  // code 1"), output shows the last of what it wrote
    HANDED_OVER,  // it ended with exit code 0 before any window of its own appeared, as a
                  // second instance does once the first one has taken its arguments
    WINDOW,       // its window is on the link
    RUNNING,      // it neither showed a window nor ended within the wait (or a noted signal
                  // ended the wait first): not known to have come up, error says so; it runs on
};

struct AppLaunched {
    AppUp up = AppUp::NOT_STARTED;
    std::string error;
    std::string output;  // as proc_output_text gives it, at most APP_OUTPUT_MAX bytes read
    bool ok() const { return up == AppUp::WINDOW || up == AppUp::HANDED_OVER; }
};

// How long a watched program may take to come up or end. The wait ends as soon as either is
// seen, however long the program takes on a loaded machine; this bound only keeps a program
// that does neither (a hang, or one that never shows a window on the link) from holding its
// caller for good, and reaching it is no success.
constexpr int APP_UP_WAIT_MS = 120000;

// The most of a failed program's output shown: its end, where the reason usually is.
constexpr size_t APP_OUTPUT_MAX = 4096;

// Starts program as app_launch does, its output kept aside, and waits until it is seen to have
// come up or to have ended: a window of its process appears on link (nullptr: none can be
// seen, only its end) or it ends; for at most wait_ms, less when an ending signal is noted
// meanwhile (platform/signals.h). When that has taken APP_SAY_WAIT_MS, on_long_wait (when
// given) is called once, so that the caller says what it waits for (a second instance whose
// first one does not take its file, say).
AppLaunched app_launch_watched(Link* link, const std::string& program,
                               const std::vector<std::string>& args, int wait_ms = APP_UP_WAIT_MS,
                               const std::function<void()>& on_long_wait = {});
