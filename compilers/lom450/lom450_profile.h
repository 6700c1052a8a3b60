// The LOM450 compiler's keyword table and profile.
#pragma once

#include "frontend/compiler_profile.h"

const CompilerProfile& lom450_profile();
