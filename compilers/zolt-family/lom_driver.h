// What the LOM450 compiler's driver shares with the LOM compiler's.
#pragma once

#include "frontend/compiler_profile.h"

// The driver the LOM450 compiler shares with the LOM compiler: lines of 254 bytes, includes
// without repeat counts, errors into "ERRORS.TXT", the module line matched over 8 characters
// (the last match wins) and its title, '#' lines, character codes and macro closing, the
// overview's sum (" 3632 bytes used") and the simulator message.
void lom_driver_settings(CompilerProfile& p);
