// The LOM450 compiler's display commands and macro kinds (data for the shared encoder and
// macro directory). Parameters are bytes and 16-bit words; some commands exist only for the
// colour model LOM450K-E, one only for the monochrome LOM450-E.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/enc_tables.h"
#include "seriallink/module_table.h"
#include "zolt-family/lom_rows.h"

// The rows of the LOM450 compiler's module table its tables name.
constexpr int LOM450_ROW_MONO = module_shape_row(LOM450_TABLE, MODULE_LOM450_E);
constexpr int LOM450_ROW_COLOUR = module_shape_row(LOM450_TABLE, MODULE_LOM450K_E);

// Macro kinds, in the order of the keyword table (a header row's arg).
enum Lom450MacroKind : int32_t {
    LOM450_MACRO_NUMBERED,
    LOM450_MACRO_TOUCH,
    LOM450_MACRO_PORT,
    LOM450_MACRO_MENU,
    LOM450_MACRO_MATRIX,
    LOM450_MACRO_BIT,
    LOM450_MACRO_ANALOG,
    LOM450_MACRO_POWER_ON,
    LOM450_MACRO_RESET,
    LOM450_MACRO_WATCHDOG,
    LOM450_MACRO_PROCESS,
};

// Counter groups of the memory overview.
enum Lom450MacroGroup : int32_t {
    LOM450_GROUP_SYSTEM,
    LOM450_GROUP_MACRO,
    LOM450_GROUP_TOUCH,
    LOM450_GROUP_PORT,
    LOM450_GROUP_MENU,
    LOM450_GROUP_MATRIX,
    LOM450_GROUP_BIT,
    LOM450_GROUP_ANALOG,
    LOM450_GROUP_PROCESS,
};

// Macro table entries: the LOM450-E's 1283 end with the system macros, the LOM450K-E's
// 1539 add the process macros.
constexpr size_t LOM450_MACRO_ENTRIES_MONO = 1283;
constexpr size_t LOM450_MACRO_ENTRIES_COLOUR = 1539;
constexpr int32_t LOM450_SYSTEM_ENTRY = 1280;   // power-on, reset, watchdog
constexpr int32_t LOM450_PROCESS_ENTRY = 1283;  // process macro 0

// Command rows in the order they are tried.
std::span<const CommandRule> lom450_commands();

// Indexed by Lom450MacroKind.
std::span<const MacroKind> lom450_macro_kinds();
