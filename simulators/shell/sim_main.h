// The entry of a simulator program: one instance per model (a second start hands its file
// to the running one and ends), then the main window built from the model's description
// until it is closed.
#pragma once

#include "shell/core/sim_description.h"

// argv[1..] joined with blanks is the file to load (an upload, a picture, any file), taken
// from the caller's folder (sim_start_file).
int sim_main(const SimDescription& description, int argc, char** argv);
