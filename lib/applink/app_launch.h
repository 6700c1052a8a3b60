// Where the running program lies, and starting another program of the suite.
#pragma once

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
