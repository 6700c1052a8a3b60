// Compiler messages: normal text and error text to the console, the editor window and the
// log, error blocks that name the file and line of the source, and the error count.
#pragma once

#include <string>
#include <string_view>

#include "frontend/compile_context.h"
#include "platform/text_format.h"

// Normal text to the channels of mask; clears each channel's error-block flag.
void report_output(CompileContext& ctx, std::string_view text, ReportMask mask);

// Error text: on each channel whose error-block flag is clear an empty line ("\r\n") goes
// first; sets the flags. On the console the text is shown as error text.
void report_error_output(CompileContext& ctx, std::string_view text, ReportMask mask);

// One counted compile error. While a source file is open: an error block naming the current
// file and line; otherwise the bare message to every channel.
void report_error(CompileContext& ctx, std::string_view message);

// One counted error block for a file and line: the file line, the line-number line with the
// message, the echoed source line (console and log) and an empty line.
void report_error_location(CompileContext& ctx, std::string_view message, std::string_view file,
                           int line);
