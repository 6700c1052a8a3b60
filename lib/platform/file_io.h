// Whole files in and out: reading a file into memory with a size bound, and replacing a
// file's content so that a failure (full disk, crash) never leaves a cut file behind.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads the whole file at path into out. False (out empty) when it cannot be opened or read
// completely, or is larger than limit bytes.
bool file_read_all(const std::string& path, std::vector<uint8_t>& out, uint64_t limit);

// Replaces the content of path by bytes. The bytes go to a new file beside the target, which
// takes the target's place (keeping its permissions) only when every write, the flush to disk
// and the close succeeded; a symbolic link stays a link and its target is replaced. On failure
// the old file is untouched, no temporary file remains, and error (when given) says why.
bool file_write_replace(const std::string& path, std::span<const uint8_t> bytes,
                        std::string* error = nullptr);
