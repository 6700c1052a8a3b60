// The entry of a simulator program: one instance per model (a second start hands its file
// to the running one and ends), then the main window until it is closed.
#pragma once

#include "simengine/model_table.h"

// argv[1..] joined with blanks is the file to load (an upload, a picture, any file).
int sim_main(SimModelId model, int argc, char** argv);
