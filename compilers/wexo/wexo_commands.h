// The Wexo compiler's display commands and macro kinds (data for the shared encoder and
// macro directory).
#pragma once

#include <cstdint>
#include <span>

#include "frontend/enc_tables.h"

// Counter groups of the kinds, in the memory overview's order.
enum WexoMacroGroup : int32_t {
    WEXO_GROUP_SYSTEM,
    WEXO_GROUP_MACRO,
    WEXO_GROUP_TOUCH,
    WEXO_GROUP_MENU,
    WEXO_GROUP_PORT,
    WEXO_GROUP_BIT,
    WEXO_GROUP_ANALOG,
};

// Macro kinds (a header row's arg).
enum WexoMacroKind : int32_t {
    WEXO_MACRO_POWER_ON,
    WEXO_MACRO_RESET,
    WEXO_MACRO_WATCHDOG,
    WEXO_MACRO_BROWN_OUT,
    WEXO_MACRO_NUMBERED,
    WEXO_MACRO_TOUCH,
    WEXO_MACRO_MENU,
    WEXO_MACRO_PORT,
    WEXO_MACRO_BIT,
    WEXO_MACRO_ANALOG,
};

// Directory entries: the four single macros, five kinds of 256 (772..775 stay free) and 20
// analog macros.
constexpr size_t WEXO_MACRO_ENTRIES = 1308;

std::span<const CommandRule> wexo_commands();
std::span<const MacroKind> wexo_macro_kinds();
