// Handlers of the firmware's own commands (identification, programming, macros, replies,
// waits), shared by the command tables of all models. See cmd_table.h for the handler
// contract; each comment names the entry's signature.
#pragma once

#include <cstdint>

struct SimModule;
struct CmdArgs;

// A byte that starts no command: the display layer's terminal, or the observer.
void sim_plain_char(SimModule& m, uint8_t byte);

void cmd_bang(SimModule& m, const CmdArgs& a);  // '!' b: stored, no visible effect
// '=', '@', and the entries of commands without an effect here ('KS', 'IW', 'IR', 'EW'):
// the parameters are read, nothing else happens.
void cmd_nothing(SimModule& m, const CmdArgs& a);
void cmd_ident(SimModule& m, const CmdArgs& a);  // '?': the model's raw identification bytes
void cmd_baud(SimModule& m,
              const CmdArgs& a);  // '+' b: host link rate by b AND 7 until the next reset
void cmd_wait(SimModule& m, const CmdArgs& a);  // 'X' b: wait b x 100 ms
void cmd_program(SimModule& m,
                 const CmdArgs& a);  // '&' letter ...: memory programming (flash_program.cpp)
void cmd_version(SimModule& m, const CmdArgs& a);  // 'SV'
void cmd_info(SimModule& m, const CmdArgs& a);     // 'SI' (Zolt436-D)
// 'SB' n, then n bytes: each is sent back as it is read (before the next arrives); n = 0
// sends nothing.
void cmd_send_back(SimModule& m, const CmdArgs& a);
// LOM436 'S' n, then n bytes (n = 0 means 256): as 'SB'.
void cmd_send_back256(SimModule& m, const CmdArgs& a);
void cmd_sd(SimModule& m, const CmdArgs& a);           // 'SD' (LOM450-E): ESC 'D' 2 0 0
void cmd_eeprom_read(SimModule& m, const CmdArgs& a);  // 'ER' a n: n zero bytes
void cmd_address(SimModule& m, const CmdArgs& a);      // 'KA' a
void cmd_deselect(SimModule& m,
                  const CmdArgs& a);  // 'KD' a (LOM436 family): ignore input until 'KS'
// While deselected: a byte of input is dropped unless it begins ESC 'K' 'S' with the own
// address or 255, which selects the module again.
void sim_deselected_byte(SimModule& m, uint8_t byte);

// Macro group 'M'.
void cmd_macro_normal(SimModule& m, const CmdArgs& a);   // 'MN' n
void cmd_macro_touch(SimModule& m, const CmdArgs& a);    // 'MT' n
void cmd_macro_port(SimModule& m, const CmdArgs& a);     // 'MP' n
void cmd_macro_menu(SimModule& m, const CmdArgs& a);     // 'MM' n
void cmd_macro_bit(SimModule& m, const CmdArgs& a);      // 'MB' n (1..16)
void cmd_macro_matrix(SimModule& m, const CmdArgs& a);   // 'MX' n (< 65)
void cmd_macro_analog(SimModule& m, const CmdArgs& a);   // 'MV' n (<= 19)
void cmd_macro_process(SimModule& m, const CmdArgs& a);  // 'MC' n
void cmd_macro_auto(SimModule& m, const CmdArgs& a);  // 'MA', 'MJ', 'ME' f l d (mode = sub-letter)
void cmd_macro_single(SimModule& m, const CmdArgs& a);  // 'MG' n d
void cmd_macro_define(SimModule& m, const CmdArgs& a);  // 'MD' p t f l d
void cmd_macro_delay(SimModule& m, const CmdArgs& a);   // 'MZ' p d
void cmd_macro_switch(SimModule& m, const CmdArgs& a);  // 'MS' b
void cmd_macro_lock(SimModule& m, const CmdArgs& a);    // 'ML' letter f l
void cmd_macro_unlock(SimModule& m, const CmdArgs& a);  // 'MU' letter f l

// Memory programming after ESC '&' and the model's letter ('E' or 'D').
void flash_program(SimModule& m);
// The Zolt436-D's info reply (ESC 'I', 21 bytes).
void sim_info_reply(SimModule& m);
