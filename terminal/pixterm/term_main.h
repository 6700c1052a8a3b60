// Pixterm's entry: start-up, the main loop and the end.
#pragma once

#include <string>
#include <vector>

#include "term_state.h"

// Runs Pixterm with the arguments (without the program name) on t (its console, link and
// program directory set by the caller). 1 after a normal end: ALT+F4 in the main loop, a close
// request over the link, or a signal (term_signalled) in whatever state it came; 0 when the
// destination could not be opened or was not chosen.
int term_main(Term& t, const std::vector<std::string>& args,
              const std::string& settings_path = "./pixterm.ini");
