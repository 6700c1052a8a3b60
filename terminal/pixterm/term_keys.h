// Pixterm's keys: what each key does, sending a typed key, and the RS-485 commands.
#pragma once

#include "term_state.h"

// What a key does; false for keys without a meaning.
bool term_handle_key(Term& t, const ConKey& k);

// Sends one key byte to the destination (CR followed by LF).
void term_send_key(Term& t, int key, bool typed);

// RS-485: select an address, scan all addresses.
void term_select_address(Term& t, int address);
int term_scan(Term& t);
