// Handing the upload file to a simulator of the module after a compile without errors.
//
// A SIMULATOR line records a simulator program: without a name the compiler's directory,
// the model name and ".EXE" (found on this system with or without ".exe", in any case),
// with a name in angle brackets that file (a bare name is looked for in the compiler's
// directory, any other name is completed like an include name). The hand-off then starts
// that program with the upload file's full path as its only argument, by argument vector
// and never through a shell, in the program's own directory. Without a recorded program a
// running simulator window of the model (its class is the model name) is brought to the
// front and gets the path as a text with the open code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/compiler_profile.h"

struct CompileContext;

// What the hand-off needs of the system. Fields left empty take the real system's
// (handoff_system_host); tests set their own through ctx.part<HandoffHost>().
struct HandoffHost {
    // The executable file the recorded program names; "" when there is none.
    std::function<std::string(const std::string& program)> find_program;
    // Starts program with args in the program's directory without waiting; false with the
    // reason in error.
    std::function<bool(const std::string& program, const std::vector<std::string>& args,
                       std::string& error)>
        launch;
    // When a window of class cls runs: brings it to the front, posts text to it with the open
    // code and returns true; false when there is none.
    std::function<bool(const std::string& cls, const std::string& text)> open_in_window;
};

// The real system: programs found by proc_find_program, started by app_launch, windows
// reached over the program's own link.
HandoffHost handoff_system_host();

// SIMULATOR [<name>]: records the simulator program in ctx.options.simulator_program. Without
// a name before the module line there is no model to name it after: "No Zolt defined !".
void kw_simulator(CompileContext& ctx, const KeywordEntry& entry);

// The hand-off itself. start_message goes to every channel before a recorded program is
// started. False when a recorded program is missing or could not be started (reported on
// every channel; no error is counted).
bool handoff_run(CompileContext& ctx, const char* start_message);
