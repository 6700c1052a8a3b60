// The Zolt compiler's programmer: its wire details and texts, and the two ways it runs
// (after a compile, and on an upload file named instead of a source).
#pragma once

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"
#include "zolt-family/zolt_series_link.h"

const ProgrammerProfile& zolt_programmer();

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed). When the USB programmer is asked for and not attached, the
// USB-serial devices that are attached are listed first (here and in zolt_program_file).
bool zolt_program_after_compile(CompileContext& ctx);

// Programs options.source_path as it is.
bool zolt_program_file(CompileContext& ctx);
