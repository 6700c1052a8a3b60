// The terminal of the LOM450-E and the LOM450K-E: the 'T' commands (window, font, spacing,
// rotation, overflow, wrap, cursor, the output selector and the character display's
// definition), the 'L' commands that feed the character display's controller, plain text, the
// cursor's blinking in the idle pass and, on the LOM450K-E, the cursor hidden around every
// command while the terminal writes on the LCD. The LOM450-E writes into its text plane; the
// LOM450K-E into its display plane in the 'FT' colours.
#pragma once

#include <cstdint>

struct SimModule;
struct CmdArgs;

// 'T' group by the sub-letter.
void lom450_cmd_terminal(SimModule& m, const CmdArgs& a);
// 'LB' n bytes: instructions, 'LD' n bytes: data for the character display.
void lom450_cmd_chars(SimModule& m, const CmdArgs& a);
// A byte that starts no command.
void lom450_plain_char(SimModule& m, uint8_t byte);
// The idle passes of the devices with the cursor's blinking.
void lom450e_idle_term(SimModule& m);
void lom450k_idle_term(SimModule& m);
// LOM450K-E: around every command.
void lom450k_before_command(SimModule& m);
void lom450k_after_command(SimModule& m);
