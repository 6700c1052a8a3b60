// Pixterm's main loop: reading the console, receiving, display and the port hand-over (the
// keys are term_keys.h).
#pragma once

#include <string>

#include "term_keys.h"
#include "term_state.h"

// Takes in what has been typed, without waiting (into the console's pending input).
void term_take_input(Term& t);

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

// The hardcopy viewer's preview window on the link; 0 when it is not open.
uint32_t term_viewer_window(Term& t);

// Hands the port to the viewer for its read-out (HC_MSG_START) and takes it back once the
// viewer lets go of it.
void term_hand_to_viewer(Term& t, uint32_t preview);

// Drops what was typed meanwhile.
void term_discard_input(Term& t);

// True once SIGTERM, SIGHUP or SIGINT came while the program watches them (main makes the
// watch): the loop ends as by ALT+F4.
bool term_signalled();
