// Compiling Wexo sources in a temporary folder for the tests of this folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "golden.h"

// A run's outcome, under the name the Wexo tests share with the ZoltTFT compiler's.
using TftRun = CompileRun;

// Compiles main.lmc (source) beside the given files with the arguments before the source.
TftRun wexo_compile(const std::string& source, const std::map<std::string, std::string>& files = {},
                    const std::vector<std::string>& args = {});
