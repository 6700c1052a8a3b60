// Whole-file reading and checked writing for the picture formats and source exports, with the
// picture library's status (file_io.h does the work).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "imaging/picture/dib.h"

// Reads the whole file into `out`. READ (with the system's reason when it gave one) when it
// cannot be opened or read completely, or is larger than any picture block the library
// accepts.
ImgStatus modbmp_read_file(const std::string& path, std::vector<uint8_t>& out,
                           uint64_t limit = DIB_MAX_BLOCK);

// Writes `bytes` as the whole new content of `path`. The bytes go to a new file beside the
// target, which replaces the target only when every write and the close succeeded, so a failed
// write never leaves a cut file and keeps an older file of that name. WRITE with the reason
// on failure.
ImgStatus modbmp_write_file(const std::string& path, std::span<const uint8_t> bytes);
