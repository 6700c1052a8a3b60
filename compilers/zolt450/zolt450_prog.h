// The Zolt450 compiler's programmer: data-flash commands, ten rates, the size query and its
// texts, on the shared programming engine.
#pragma once

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"

const ProgrammerProfile& zolt450_programmer();

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed).
bool zolt450_program_after_compile(CompileContext& ctx);

// Programs options.source_path (a .DF file) as it is.
bool zolt450_program_file(CompileContext& ctx);
