// The LOM compiler's keyword table and profile.
#pragma once

#include "frontend/compiler_profile.h"

const CompilerProfile& lom_profile();

// The driver the LOM450 compiler shares with the LOM compiler: lines of 254 bytes, includes
// without repeat counts, errors into "ERRORS.TXT", the module line matched over 8 characters
// (the last match wins) and its title, '#' lines, character codes and macro closing.
void lom_driver_settings(CompilerProfile& p);

// BAUD n: the rate the module keeps after programming (its index in the rate table).
void lom_kw_baud(CompileContext& ctx, const KeywordEntry& entry);
