// Text on the LOM450K-E: its built-in fonts (1..6 fixed pitch without line gaps, 17..23
// proportional) and the string commands of the 'Z' group drawn in the string colours.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/disp_state.h"

struct SimModule;
struct CmdArgs;

// Built-in fonts 1..6 and 17..23 ("FH7" records; font 1 first, the terminal's fallback).
std::span<const DispBuiltinFont> lom450k_builtin_fonts();

// The "FH7" record of proportional font n (17..23); empty for other numbers.
std::span<const uint8_t> lom450k_font_record(int n);

// 'Z' group: 'ZL', 'ZR', 'ZC' draw a string in the colours of 'FZ' (changed within the string
// by its control codes); 'ZM' n sets the strings' pattern (0 none, 1..16 built in; a higher
// number keeps the pattern as it was); 'ZF', 'ZZ', 'ZY', 'ZV', 'ZW' as on the LOM450-E.
void lom450k_cmd_string(SimModule& m, const CmdArgs& a);
