// The Wexo compiler: its keyword table, limits, module rows and texts.
#pragma once

#include "frontend/compiler_profile.h"

// The Wexo compiler's profile (one for the program's life).
const CompilerProfile& wexo_profile();

// TIMEOUT n: the module's answer time in 10 ms ticks; a value outside 1..255 sets 100.
void kw_timeout(CompileContext& ctx, const KeywordEntry& entry);

// PCAP <file>: the touch controller's firmware, 239 values written "0x" and two hexadecimal
// digits, separated by commas, in a file of exactly 1194 bytes.
void kw_pcap(CompileContext& ctx, const KeywordEntry& entry);
