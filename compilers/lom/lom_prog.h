// The LOM compiler's programmer: its wire details and texts, and the two ways it runs (after
// a compile, and on an upload file named instead of a source).
#pragma once

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"

const ProgrammerProfile& lom_programmer();

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed).
bool lom_program_after_compile(CompileContext& ctx);

// Programs options.source_path as it is.
bool lom_program_file(CompileContext& ctx);
