// The ZoltTFT compiler's display commands and macro kinds (data for the shared encoder and
// macro directory).
#pragma once

#include <cstdint>
#include <span>

#include "frontend/enc_tables.h"

// Counter groups of the kinds: the system macros, then one per numbered kind.
enum TftMacroGroup : int32_t {
    TFT_GROUP_SYSTEM,
    TFT_GROUP_MACRO,
    TFT_GROUP_TOUCH,
    TFT_GROUP_MENU,
    TFT_GROUP_PORT,
    TFT_GROUP_BIT,
    TFT_GROUP_MATRIX,
    TFT_GROUP_ANALOG,
    TFT_GROUP_PROCESS,
};

// Macro kinds, in the order of the keyword table's headers (a header row's arg).
enum TftMacroKind : int32_t {
    TFT_MACRO_POWER_ON,
    TFT_MACRO_RESET,
    TFT_MACRO_WATCHDOG,
    TFT_MACRO_BROWN_OUT,
    TFT_MACRO_NUMBERED,
    TFT_MACRO_TOUCH,
    TFT_MACRO_MENU,
    TFT_MACRO_PORT,
    TFT_MACRO_BIT,
    TFT_MACRO_MATRIX,
    TFT_MACRO_ANALOG,
    TFT_MACRO_PROCESS,
};

// Directory entries: 8 system slots, then 16 pages of 256 for each numbered kind.
constexpr int32_t TFT_SYSTEM_SLOTS = 8;
constexpr int32_t TFT_KIND_ENTRIES = MACRO_PAGES * 256;
constexpr size_t TFT_MACRO_ENTRIES = size_t(TFT_SYSTEM_SLOTS + 8 * TFT_KIND_ENTRIES);

std::span<const CommandRule> tft_commands();
std::span<const MacroKind> tft_macro_kinds();
