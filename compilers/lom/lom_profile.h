// The LOM compiler's keyword table and profile.
#pragma once

#include "frontend/compiler_profile.h"

const CompilerProfile& lom_profile();

// BAUD n: the rate the module keeps after programming (its index in the rate table).
void lom_kw_baud(CompileContext& ctx, const KeywordEntry& entry);
