// The LOM450 compiler's programmer: data-flash commands, eight rates, the module's status code
// for its memory size, and the verify's report of a mismatch, on the shared programming engine.
#pragma once

#include <cstdint>

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"

const ProgrammerProfile& lom450_programmer();

// The memory size (bytes - 1) a status byte of the module gives: with bit 7 set the code is
// bits 3..5, else the byte itself; codes 0 and 2..7 stand for 16 MB and 256 kB .. 8 MB, any
// other code for code x 8 kB. The other status bits are not read.
int32_t lom450_flash_size(uint8_t status);

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed).
bool lom450_program_after_compile(CompileContext& ctx);

// Programs options.source_path (a .DF file) as it is.
bool lom450_program_file(CompileContext& ctx);
