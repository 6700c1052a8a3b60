// Whole files in and out: reading a file into memory with a size bound, and replacing a
// file's content so that a failure (full disk, crash) never leaves a cut file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/platform_error.h"

// Reads the rest of an open stream into out, at most limit bytes. The size of a regular file
// is looked at before anything is read, so that one larger than limit costs nothing; a stream
// of unknown size (one in memory) is read in pieces and refused once it passes limit. Memory
// follows what the file really holds. A stream on a pipe or a device is refused. On failure
// out is empty. The reading kinds of PlatformError: OPEN, NOT_REGULAR, TOO_LARGE, READ.
PlatformError file_read_stream(std::FILE* file, std::vector<uint8_t>& out, uint64_t limit);

// Opens a regular file to read without ever waiting: a pipe or a device would block until
// something writes to it, so anything else is refused (nullptr, errno EISDIR for a
// directory, ENXIO for the rest). mode is fdopen's ("r" or "rb").
std::FILE* file_open_regular(const std::string& path, const char* mode);

// Reads the whole file at path into out. False (out empty) when it cannot be opened or read
// completely, is not a regular file (it is opened without waiting, so a pipe never blocks the
// caller), or is larger than limit bytes; why (when given) then holds the reason.
bool file_read_all(const std::string& path, std::vector<uint8_t>& out, uint64_t limit,
                   PlatformError* why = nullptr);

// Replaces the content of path by bytes. The bytes go to a new file beside the target, which
// takes the target's place (keeping its permissions) only when every write, the flush to disk
// and the close succeeded; a symbolic link stays a link and its target is replaced. On failure
// the old file is untouched, no temporary file remains, and why (when given) says why: WRITE
// with the path and the system's reason.
bool file_write_replace(const std::string& path, std::span<const uint8_t> bytes,
                        PlatformFailure* why = nullptr);

// As file_write_replace, for a file only its own program writes: whatever stands at path (a
// symbolic link, a pipe, a device) is itself replaced by the new file, never written through.
bool file_write_replace_here(const std::string& path, std::span<const uint8_t> bytes,
                             PlatformFailure* why = nullptr);

// As file_write_replace_here, and the new file stays open for writing: its
// descriptor (the caller closes it), so that later changes go to exactly the file written; -1
// on failure.
int file_write_replace_here_open(const std::string& path, std::span<const uint8_t> bytes,
                                 PlatformFailure* why = nullptr);
