// The Zolt450 compiler: its keyword table, limits, module rows and texts.
#pragma once

#include "frontend/compiler_profile.h"

// The Zolt450 compiler's profile (one for the program's life).
const CompilerProfile& zolt450_profile();
