// The upload file of an example project of examples/, compiled in-process in a copy of its
// folder, for test programs that must not see the compilers' headers: the simulators' engine
// names some of the same types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExampleUpload {
    int exit = -1;  // the compiler's exit code
    std::string console;
    std::vector<uint8_t> bytes;  // the upload file; empty when there is none
};

// Compiles source in examples/<folder> with the compiler of the folder's family ("zolt",
// "lom", "lom450") and reads the upload file it wrote. A SIMULATOR line starts nothing.
ExampleUpload example_upload(const std::string& folder, const std::string& source,
                             const std::string& upload);
