// Handlers of the firmware's own commands (identification, programming, macros, replies,
// waits), shared by the command tables of all models. Each reads its parameters itself;
// see cmd_table.h for the handler contract.
#pragma once

#include <cstdint>

struct SimModule;

// A byte that starts no command: the display layer's terminal, or the observer.
void sim_plain_char(SimModule& m, uint8_t byte);

void cmd_bang(SimModule& m);          // '!' b: stored, no visible effect
void cmd_nothing(SimModule& m);       // '=', '@': no parameters, no effect
void cmd_ident(SimModule& m);         // '?': the model's raw identification bytes
void cmd_baud(SimModule& m);          // '+' b: host link rate by b AND 7 until the next reset
void cmd_wait(SimModule& m);          // 'X' b: wait b x 100 ms
void cmd_program(SimModule& m);       // '&' letter ...: memory programming (flash_program.cpp)
void cmd_version(SimModule& m);       // 'SV'
void cmd_info(SimModule& m);          // 'SI' (Zolt436-D)
void cmd_send_back(SimModule& m);     // 'SB' n bytes: echo, n = 0 nothing
void cmd_send_back256(SimModule& m);  // LOM436 'S' n bytes: echo, n = 0 means 256
void cmd_sd(SimModule& m);            // 'SD' (LOM450-E): ESC 'D' 2 0 0
void cmd_eeprom_read(SimModule& m);   // 'ER' a n: n zero bytes
void cmd_bus_write(SimModule& m);     // 'EW', 'IW' a n bytes: read and dropped
void cmd_bus_read(SimModule& m);      // 'IR' a n: the bus does not answer
void cmd_address(SimModule& m);       // 'KA' a
void cmd_deselect(SimModule& m);      // 'KD' a (LOM436 family): ignore input until 'KS'
void cmd_select(SimModule& m);        // 'KS' a: no effect while selected
// While deselected: a byte of input is dropped unless it begins ESC 'K' 'S' with the own
// address or 255, which selects the module again.
void sim_deselected_byte(SimModule& m, uint8_t byte);

// Macro group 'M'.
void cmd_macro_normal(SimModule& m);   // 'MN' n
void cmd_macro_touch(SimModule& m);    // 'MT' n
void cmd_macro_port(SimModule& m);     // 'MP' n
void cmd_macro_menu(SimModule& m);     // 'MM' n
void cmd_macro_bit(SimModule& m);      // 'MB' n (1..16)
void cmd_macro_matrix(SimModule& m);   // 'MX' n (< 65)
void cmd_macro_analog(SimModule& m);   // 'MV' n (<= 19)
void cmd_macro_process(SimModule& m);  // 'MC' n
void cmd_macro_auto(SimModule& m);     // 'MA', 'MJ', 'ME' f l d (mode = sub-letter)
void cmd_macro_single(SimModule& m);   // 'MG' n d
void cmd_macro_define(SimModule& m);   // 'MD' p t f l d
void cmd_macro_delay(SimModule& m);    // 'MZ' p d
void cmd_macro_switch(SimModule& m);   // 'MS' b
void cmd_macro_lock(SimModule& m);     // 'ML' letter f l
void cmd_macro_unlock(SimModule& m);   // 'MU' letter f l

// Memory programming after ESC '&' and the model's letter ('E' or 'D').
void flash_program(SimModule& m);
// The Zolt436-D's info reply (ESC 'I', 21 bytes).
void sim_info_reply(SimModule& m);
