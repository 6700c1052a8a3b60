// The Zolt compiler: its keyword table, limits, module rows and texts.
#pragma once

#include "frontend/compiler_profile.h"

// Macro kinds of the Zolt compiler, in the order of its keyword table (a kind's keyword
// rows carry the kind as their arg).
enum ZoltMacroKind : int32_t {
    ZOLT_MACRO_POWER_ON,
    ZOLT_MACRO_RESET,
    ZOLT_MACRO_WATCHDOG,
    ZOLT_MACRO_BROWN_OUT,
    ZOLT_MACRO_NUMBERED,
    ZOLT_MACRO_TOUCH,
    ZOLT_MACRO_MENU,
    ZOLT_MACRO_PORT,
    ZOLT_MACRO_BIT,
    ZOLT_MACRO_WAKE_PIN,
    ZOLT_MACRO_WAKE_TOUCH,
    ZOLT_MACRO_WAKE_I2C,
};

// The Zolt compiler's profile (one for the program's life).
const CompilerProfile& zolt_profile();

// Image length after the module line: where the data area of the model's image starts.
int32_t zolt_data_start(int row);
