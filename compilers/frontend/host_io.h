// The real surroundings of a compiler program: standard output and input, files found
// without regard to case, the working and program directories.
#pragma once

#include "frontend/compile_context.h"

struct Link;

// Console text on standard output (error text in light red on a terminal), console lines
// from standard input, files opened with names found without regard to case, compiler
// lines posted to the editor window (-m) over the program link the host hands in (nullptr:
// no link, nothing is posted).
HostIO host_io_system(Link* link);

// Opens a file like fopen; a file to read whose exact name does not exist is looked up
// without regard to case, a file to write goes into a directory found that way. A file to
// read must be a regular file (a pipe never blocks the compile): nullptr otherwise.
FILE* host_open_file(const std::string& path, const char* mode);

// Replaces the file at path by bytes through a temporary file (platform/file_io.h); a
// directory that does not exist with the exact name is looked up without regard to case.
bool host_write_file(const std::string& path, std::span<const uint8_t> bytes, std::string& error);
