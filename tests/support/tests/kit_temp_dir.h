// A fresh folder for the golden kit's tests, removed with everything in it at the end of the
// scope (path empty when it could not be made).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

struct KitTempDir {
    std::string path;
    KitTempDir()
    {
        std::string templ =
            (std::filesystem::temp_directory_path() / "dms-golden-kit-XXXXXX").string();
        if (mkdtemp(templ.data()))
            path = templ;
    }
    ~KitTempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    KitTempDir(const KitTempDir&) = delete;
    KitTempDir& operator=(const KitTempDir&) = delete;
};
