// The Zolt compiler's display-command table and macro kinds.
#pragma once

#include <span>

#include "frontend/compiler_profile.h"
#include "zolt/zolt_profile.h"

// Counter groups of the Zolt macro kinds (MacroKind::group), for the memory overview.
enum ZoltMacroGroup : int32_t {
    ZOLT_GROUP_SYSTEM,
    ZOLT_GROUP_MACRO,
    ZOLT_GROUP_TOUCH,
    ZOLT_GROUP_MENU,
    ZOLT_GROUP_PORT,
    ZOLT_GROUP_BIT,
    ZOLT_GROUP_WAKE_UP,
};

// Command rows in the order they are tried; availability by module row.
std::span<const CommandRule> zolt_commands();

// Indexed by ZoltMacroKind.
std::span<const MacroKind> zolt_macro_kinds();
