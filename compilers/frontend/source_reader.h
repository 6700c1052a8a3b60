// Reading the macro source line by line through the include stack.
#pragma once

#include <string>

#include "frontend/compile_context.h"

// Reads the next line of the top file into ctx.line (at most the build's line limit, up to
// and including LF) and sets the cursor to its start. Counts the line in the top frame and
// removes trailing bytes below 0x20, never the line's first byte. A longer line (its line
// end not counted) is a counted error at its line and arrives empty, so no part of it is
// compiled. Bytes are kept as they are; a line ends at a NUL byte.
// False at the end of the file.
bool source_read_line(CompileContext& ctx);

// Opens a source file as the next include level with a repeat count. Refuses (reporting
// "Cannot Open File <%s> !" at the including line) a file that cannot be opened and a file
// that is already open on the stack; refuses a level beyond the build's include depth and a
// name or directory longer than the frame's fields with errors of their own. On success
// reports "Open File <%s>\r\n" (the build's channels).
bool source_open_include(CompileContext& ctx, const std::string& name, int32_t repeat);

// End of the top file: another pass when its repeat count is 2 or more (true), else closes
// it and returns to the including file (true) or ends the source (false).
bool source_include_end(CompileContext& ctx);
