// The macro stage's record of one compile: macros recorded per counter group and the
// EXPORTMACRO settings (the open macro itself is CompileContext::macro).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Macros recorded and their bytes, per counter group of the kinds (MacroKind::group); they
// feed the memory overview.
struct MacroStats {
    std::vector<int32_t> count;
    std::vector<int32_t> bytes;
};

// EXPORTMACRO settings: mode bit 0 C header, bit 1 raw bytes; the type and name given.
struct MacroExportSettings {
    int32_t mode = 0;
    std::string type;
    std::string name;
};

struct MacroState {
    MacroStats stats;
    MacroExportSettings exports;
};
