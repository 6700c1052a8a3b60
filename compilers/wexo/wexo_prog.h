// The Wexo compiler's programmer: the EEPROM of a Wexo module, always in the small protocol,
// with flow control and the reply time-out the source sets (TIMEOUT); the two ways it runs
// (after a compile, and on an upload file named instead of a source).
#pragma once

#include "frontend/compile_context.h"
#include "frontend/prog_profile.h"

// The reply time-out at the start of a compile, in ticks.
constexpr int WEXO_REPLY_TIMEOUT = 30;

// TIMEOUT's value as the programmer uses it: 1..255, any other value gives 100.
int wexo_reply_timeout(int value);

// The programmer with a reply time-out (wexo_reply_timeout's range).
ProgrammerProfile wexo_programmer(int reply_timeout = WEXO_REPLY_TIMEOUT);

// After the outputs were written: resolves the port and programs the module (true when
// nothing was to be programmed).
bool wexo_program_after_compile(CompileContext& ctx, int reply_timeout);

// Programs options.source_path as it is.
bool wexo_program_file(CompileContext& ctx, int reply_timeout);
