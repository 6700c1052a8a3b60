// The ZoltTFT compiler: its keyword table, limits, module rows and texts.
#pragma once

#include "frontend/compiler_profile.h"

// The ZoltTFT compiler's profile (one for the program's life).
const CompilerProfile& zolttft_profile();
