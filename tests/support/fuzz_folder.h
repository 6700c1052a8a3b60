// A folder a fuzz target keeps for the life of its process (files it serves, a fake system
// tree), removed with everything in it when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

struct FuzzFolder {
    std::string path;
    // A fresh folder named after stem and the process under the temporary directory.
    explicit FuzzFolder(const std::string& stem)
        : path((std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(getpid())))
                   .string())
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    ~FuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;
};
