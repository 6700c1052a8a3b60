// One LOM450 compile with the object file on, and what the tests read back from it.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "golden.h"
#include "lom450/lom450_profile.h"

// The 24-bit little-endian value at of an image.
inline uint32_t lom450_u24(const std::string& image, size_t at)
{
    return uint8_t(image[at]) | uint32_t(uint8_t(image[at + 1])) << 8 |
           uint32_t(uint8_t(image[at + 2])) << 16;
}

inline CompileRun lom450_compile(const std::string& source,
                                 const std::map<std::string, std::string>& files = {})
{
    return golden_compile(lom450_profile(), source, files, {"-o"});
}

// The message of the run's first error in "ERRORS.TXT" ("" when there is none).
inline std::string lom450_first_error(CompileRun& run)
{
    return golden_first_error(run.files["ERRORS.TXT"]);
}
