// One run of a compiler: command line, source, line loop, end of the compile, final line
// to the editor and the exit code.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/compile_context.h"

constexpr int EXIT_COMPILED = 0;        // compiled (and handed on) without errors
constexpr int EXIT_COMPILE_ERRORS = 1;  // errors were counted (also: no or unreadable source)
constexpr int EXIT_RUN_FAILED = 2;      // a run step failed (simulator start, programming)

// Runs the compiler on the arguments (without the program name) and returns the exit code.
// With an editor window (-m) the editor always gets "R E A D Y" or "E R R O R" last.
// The font look-up WINFONT and the overview's labels set up (fontconfig's configuration) is
// kept between runs of one process, as setting it up costs far more than a small compile.
int compiler_run(CompileContext& ctx, const std::vector<std::string>& args);

// compiler_run for a compiler program: the run, then the font look-up's state released, so
// that nothing the compile allocated outlives it when the program ends.
int compiler_program_run(CompileContext& ctx, const std::vector<std::string>& args);

// Reads the source through the include stack and processes every line (the source must be
// open, level 0 or more); returns when the main source has ended.
void compile_lines(CompileContext& ctx);

// Waits for Enter ("<RETURN>" on the console) when a person is at the console (its input and
// output are a terminal) and no editor started the run.
void wait_for_return(CompileContext& ctx);

// The path of a file of the run as the host opens it: relative names against the work
// directory.
std::string context_host_path(const CompileContext& ctx, const std::string& path);

// Writes a result file of the run (path as the run names it, completed by
// context_host_path) through the host as a whole: a failed write keeps the old file. False
// after reporting failure as a counted error.
bool context_write_file(CompileContext& ctx, const std::string& path,
                        std::span<const uint8_t> bytes, std::string_view failure);
