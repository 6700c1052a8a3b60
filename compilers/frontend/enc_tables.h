// The data that makes one compiler's display-command encoder and macro kinds: which commands
// exist, what parameters each takes and on which module rows, how byte lists are written,
// and which macro kinds fill which part of the macro directory. A compiler's profile points
// at its own tables; the encoder (enc_command.h) and the macro directory (macro_directory.h)
// read nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/module_rows.h"

// How a command's parameters are read.
enum class EncParams : uint8_t {
    EXACT,       // exactly count bytes
    AT_LEAST,    // count bytes or more
    TEXT,        // exactly count bytes, then a text ended by one zero byte
    SEND_BYTES,  // a count byte and 1..255 bytes, and/or the bytes of a file in <...>
    PICTURE,     // exactly count bytes (x, y), then a picture file in <...> stored behind
};

// One row of a command table: a group letter and the second letters that share one rule.
// Rows are tried in table order; the first row that holds the letters and is available for
// the selected module row decides.
struct CommandRule {
    char group;           // upper case; '@' for the character 0x40
    const char* seconds;  // second letters (upper case); nullptr: the group has none
    EncParams params;
    int32_t count;           // parameter bytes (the fixed part for TEXT)
    uint64_t only_rows = 0;  // bits of the module rows it is available for; 0 = all
    uint64_t not_rows = 0;   // bits of the module rows it is not available for
};

// How parameter lists are written in a build's sources.
struct EncDialect {
    bool braces = true;              // {hex pairs}
    const char* escaped = "~&@|\\";  // bytes of a {hex} list that get a '\' byte in front
    bool string_constants = true;    // !NAME! and !FN(...)! references
    size_t command_limit = 272;      // bytes one command may hold (ESC, letters, parameters)
    size_t list_limit = 999;         // bytes one parameter list reads at most
};

// One macro kind: its directory entries and the counter group it adds to.
struct MacroKind {
    const char* name;  // kind name of exports ("Macro", "TouchMacro" ...)
    int32_t base;      // directory entry of number 0
    int32_t fixed;     // the number a kind without numbers always opens; -1: numbered kind
    int32_t largest;   // largest number of a numbered kind
    int32_t group;     // index of the counter group (see MacroStats)
};
