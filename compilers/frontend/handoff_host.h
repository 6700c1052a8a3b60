// What handing an upload file to a simulator needs of the system (handoff_sim.h). A compile
// gets it through HostIO::handoff; entries left empty take the real system's.
#pragma once

#include "applink/app_launch.h"

#include <functional>
#include <string>
#include <vector>

// How a running simulator window took the upload file's path.
enum class HandoffOpen {
    NO_WINDOW,  // no window of the class runs: nothing was handed over
    TAKEN,      // the window has taken the path
    GONE,       // the window went before it had taken it
    NOT_TAKEN,  // it has not taken it within the wait's bound
    STOPPED,    // an ending signal stopped the wait
};

// Called once by a wait that takes long, so that the compile says what it waits for.
using HandoffSaid = std::function<void()>;

struct HandoffHost {
    // The executable file the recorded program names; "" when there is none.
    std::function<std::string(const std::string& program)> find_program;
    // Starts program with args in the program's directory and waits until it has come up as
    // app_launch_watched does, calling on_long_wait once when that takes long.
    std::function<AppLaunched(const std::string& program, const std::vector<std::string>& args,
                              const HandoffSaid& on_long_wait)>
        launch;
    // When a window of class cls runs: brings it to the front, posts text to it with the open
    // code and waits until it has taken it, at most take_wait_ms (below), calling
    // on_long_wait once when that takes long (app_wait_taken).
    std::function<HandoffOpen(const std::string& cls, const std::string& text,
                              const HandoffSaid& on_long_wait)>
        open_in_window;
    // The longest wait for a running simulator window to take the path.
    int take_wait_ms = APP_TAKE_WAIT_MS;
};
