// A compiler's command line: -m editor window, -o object file, -b baud rate, -c port,
// -s block size and the source path.
#pragma once

#include <string>
#include <vector>

#include "frontend/compile_context.h"

// Reads the arguments (without the program name) left to right into ctx.options; option
// letters in any case, the value written right behind the letter. An unsupported rate or
// port is reported on the console and left unset; the block size is kept to 1..256.
// Unknown option letters are ignored; the last argument not starting with '-' is the source.
void options_parse(CompileContext& ctx, const std::vector<std::string>& args);
