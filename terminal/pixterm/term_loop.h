// Pixterm's main loop: keys, receiving, display, the port hand-over and the RS-485 commands.
#pragma once

#include <string>

#include "term_state.h"

// What a key does; false for keys without a meaning.
bool term_handle_key(Term& t, const ConKey& k);

// Reads at most one console key (or a pasted file name) and dispatches it.
void term_poll_console(Term& t);

// One pass of the loop.
void term_pass(Term& t);

// Runs passes until ALT+F4, a signal or a close request; returns 1 (a normal end, also when
// it comes while the adapter is gone).
int term_loop(Term& t);

// The hand-over check of odd passes.
void term_handover_check(Term& t);

// Asks a peer whether it needs the port (or simulator); a peer that does not answer within
// the claim time-out says no.
bool term_claimed(Term& t, uint32_t peer, uint32_t msg, int number);

// Reopens the port after a hand-over, retrying every 500 ms until it opens or the user ends
// the program.
bool term_reopen(Term& t);

// RS-485: select an address, scan all addresses.
void term_select_address(Term& t, int address);
int term_scan(Term& t);

// Sends one key byte to the destination (CR followed by LF).
void term_send_key(Term& t, int key, bool typed);

// True once SIGTERM, SIGHUP or SIGINT came while the program watches them (main makes the
// watch): the loop ends as by ALT+F4.
bool term_signalled();
