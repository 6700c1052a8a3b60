// The ZoltTFT compiler's programmer: its DATA-FLASH, wire details and texts, and the two ways
// it runs (after a compile, and on an upload file named instead of a source).
#pragma once

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"

const ProgrammerProfile& tft_programmer();

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed).
bool tft_program_after_compile(CompileContext& ctx);

// Programs options.source_path as it is.
bool tft_program_file(CompileContext& ctx);
