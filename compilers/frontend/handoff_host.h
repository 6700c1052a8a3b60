// What handing an upload file to a simulator needs of the system (handoff_sim.h). A compile
// gets it through HostIO::handoff; entries left empty take the real system's.
#pragma once

#include "applink/app_launch.h"

#include <functional>
#include <string>
#include <vector>

struct HandoffHost {
    // The executable file the recorded program names; "" when there is none.
    std::function<std::string(const std::string& program)> find_program;
    // Starts program with args in the program's directory and waits until it has come up as
    // app_launch_watched does.
    std::function<AppLaunched(const std::string& program, const std::vector<std::string>& args)>
        launch;
    // When a window of class cls runs: brings it to the front, posts text to it with the open
    // code and returns true; false when there is none.
    std::function<bool(const std::string& cls, const std::string& text)> open_in_window;
};
