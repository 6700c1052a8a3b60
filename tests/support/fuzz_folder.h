// A folder a fuzz target keeps for the life of its process (files it serves, a fake system
// tree), removed with everything in it when the process ends.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

struct FuzzFolder {
    std::string path;
    // A fresh folder named after stem and the process, in memory (/dev/shm) where the system
    // has it, else under the temporary directory. The code under test replaces files through a
    // temporary file and syncs them to the disk: on a disk that wait, not the code, would set
    // the pace of the run.
    explicit FuzzFolder(const std::string& stem)
        : path((base() / (stem + "-" + std::to_string(getpid()))).string())
    {
        std::error_code ec;
        std::filesystem::create_directories(path, ec);
    }
    ~FuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // Removes everything in the folder (not the folder itself).
    void clear() const
    {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            std::filesystem::remove_all(entry.path(), ec);
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

private:
    static std::filesystem::path base()
    {
        const std::filesystem::path shm = "/dev/shm";
        if (::access(shm.c_str(), W_OK | X_OK) == 0)
            return shm;
        return std::filesystem::temp_directory_path();
    }
};
