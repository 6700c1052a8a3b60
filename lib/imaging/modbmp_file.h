// Whole-file reading and checked writing for the picture formats and source exports, in the
// picture library's 1/0 form (file_io.h does the work).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Reads the whole file into `out`. 0 when it cannot be opened or read completely, or is larger
// than any picture block the library accepts.
int modbmp_read_file(const std::string& path, std::vector<uint8_t>& out);

// Writes `bytes` as the whole new content of `path`. The bytes go to a new file beside the
// target, which replaces the target only when every write and the close succeeded, so a failed
// write never leaves a cut file and keeps an older file of that name. 1 written, 0 failed.
int modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes);
