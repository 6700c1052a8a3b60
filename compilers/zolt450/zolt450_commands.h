// The Zolt450 compiler's display-command table and macro kinds.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/enc_tables.h"

// Macro kinds of the Zolt450 compiler, in the order of its keyword table (a header row's arg).
enum Zolt450MacroKind : int32_t {
    Z450_MACRO_POWER_ON,
    Z450_MACRO_RESET,
    Z450_MACRO_WATCHDOG,
    Z450_MACRO_BROWN_OUT,
    Z450_MACRO_WAKE_PIN,
    Z450_MACRO_WAKE_TOUCH,
    Z450_MACRO_WAKE_I2C,
    Z450_MACRO_NUMBERED,
    Z450_MACRO_TOUCH,
    Z450_MACRO_MENU,
};

// Counter groups of the kinds: the system macros, then one per paged kind.
enum Zolt450MacroGroup : int32_t {
    Z450_GROUP_SYSTEM,
    Z450_GROUP_MACRO,
    Z450_GROUP_TOUCH,
    Z450_GROUP_MENU,
};

// Directory entries: 16 system slots, then 16 pages of 256 for each paged kind.
constexpr int32_t Z450_SYSTEM_SLOTS = 16;
constexpr int32_t Z450_KIND_ENTRIES = MACRO_PAGES * 256;
constexpr size_t Z450_MACRO_ENTRIES = size_t(Z450_SYSTEM_SLOTS + 3 * Z450_KIND_ENTRIES);

// Command rows in the order they are tried (every row exists on every model).
std::span<const CommandRule> zolt450_commands();

// Indexed by Zolt450MacroKind.
std::span<const MacroKind> zolt450_macro_kinds();
