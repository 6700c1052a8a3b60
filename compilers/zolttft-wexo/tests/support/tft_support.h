// Compiling ZoltTFT sources in a temporary folder for the tests of this folder.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "frontend/compile_context.h"

struct TftRun {
    int exit = 0;
    std::string log;
    std::string console;
    std::map<std::string, std::string> files;  // every file of the folder after the run
    std::unique_ptr<CompileContext> ctx;
};

// Compiles main.lmc (source) beside the given files with the arguments before the source.
TftRun tft_compile(const std::string& source, const std::map<std::string, std::string>& files = {},
                   const std::vector<std::string>& args = {});
