// Where the tests' golden files lie, and the one switch that writes them anew.
//
// Every golden check of the suite (pictures of drawing code, screenshots of the windowed
// programs, hardcopy pictures, compiler runs) compares with its stored file, unless
// DMS_UPDATE_GOLDEN is set (to anything but "" or "0"): then it writes the file from the run
// instead. Look at what changed with git before committing.
//
// A test's goldens lie in tests/golden of its own folder. Goldens that the tests of several
// folders compare with (two programs that make the same picture) lie once in the checkout's
// tests/golden/<topic>, where every one of those tests reads them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_paths.h"

// Whether the golden checks write their goldens instead of comparing.
inline bool golden_update_wanted()
{
    const char* value = std::getenv("DMS_UPDATE_GOLDEN");
    return value && *value && std::string(value) != "0";
}

// The golden folder shared by the tests of several folders: tests/golden/<topic> of the
// checkout.
inline std::string golden_shared_dir(const std::string& topic)
{
    return std::string(dms_test_source_path("tests/golden")) + "/" + topic;
}

// The path of `name` in the first of `dirs` that holds it; when none does, in the first one
// (where a new golden is written).
inline std::string golden_find(const std::vector<std::string>& dirs, const std::string& name)
{
    for (const std::string& dir : dirs) {
        std::error_code ec;
        if (std::filesystem::exists(dir + "/" + name, ec))
            return dir + "/" + name;
    }
    return (dirs.empty() ? std::string(".") : dirs.front()) + "/" + name;
}

#ifdef DMS_TEST_DATA_DIR
// The test's own golden folder: tests/golden of its folder.
inline std::string golden_own_dir()
{
    return std::string(DMS_TEST_DATA_DIR) + "/tests/golden";
}
#endif

#ifdef DMS_BIN_DIR
// Where screenshots are kept for a person to look at: artefacts/screenshots of the build.
inline std::string golden_artefact_dir()
{
    return std::string(DMS_BIN_DIR) + "/../artefacts/screenshots";
}
#endif
