// Pixterm's entry: start-up, the main loop and the end.
#pragma once

#include <string>
#include <vector>

#include "term_state.h"

// Runs Pixterm with the arguments (without the program name) on t (its console, link and
// program directory set by the caller). 1 after a normal end, 0 when it ends at start-up.
int term_main(Term& t, const std::vector<std::string>& args,
              const std::string& settings_path = "./pixterm.ini");
