#include "test_paths.h"

#include <map>
#include <mutex>
#include <string>

// Written by CMake into the build folder, one small file per build.
extern const char* const DMS_SOURCE_ROOT;
extern const char* const DMS_BUILD_BIN_DIR;

const char* dms_test_source_path(const char* relative)
{
    // Each folder's path is made once and kept for the program's life: callers hold the pointer.
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    std::lock_guard<std::mutex> guard(lock);
    auto [it, added] = paths.try_emplace(relative);
    if (added) {
        it->second = std::string(DMS_SOURCE_ROOT);
        if (*relative)
            it->second += std::string("/") + relative;
    }
    return it->second.c_str();
}

const char* dms_test_bin_dir()
{
    return DMS_BUILD_BIN_DIR;
}
