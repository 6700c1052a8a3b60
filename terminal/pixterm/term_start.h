// Pixterm's start: the settings file, the command line and the destination and baud menus.
#pragma once

#include <string>
#include <vector>

#include "term_state.h"

// Reads pixterm.ini (a missing file gives the defaults).
void term_read_settings(Term& t, const std::string& path);

// Applies the command line (without the program name); prints what it refuses.
void term_parse_args(Term& t, const std::vector<std::string>& args);

// simulator.ini's section names in the program directory (at most TERM_SIM_MAX).
std::vector<std::string> term_simulator_ini(const Term& t);

// True for a simulator name that may become a program: listed in simulator.ini, made of
// letters, digits, '-', '_' and '.' only, not starting with '.'.
bool term_sim_name_launchable(const Term& t, const std::string& name);

// The menu keys of the destinations: for each port row (sorted as shown) and each simulator.
struct TermMenuEntry {
    char key;      // '0'..'9' or a letter
    int port_row;  // row in t.tl.ports, or -1
    int sim;       // index in t.tl.sims, or -1
};
std::vector<TermMenuEntry> term_menu_entries(Term& t);

// The destination and baud menu: 1 with a destination (port open or simulator chosen),
// 0 when left with ALT+F4, a signal or a close request, or when the port cannot be opened.
int term_choose_destination(Term& t);

// Opens the port at baud, and at the rate the line's note names while the line still carries an
// earlier program's bytes, which go first (and the fill the note names) before it is at baud.
// False when it did not open (t.pc says why).
bool term_open_line(Term& t, int port, int baud);

// Opens the port given on the command line: 1, or 0 after the error message.
int term_open_given_port(Term& t);

// In a packet protocol the module is asked its name before the main loop; a module that does
// not answer is asked for many seconds. Says what it waits for meanwhile: Esc goes on without
// the name, ALT+F4, a signal or a close request end the wait. False when the program is to end.
bool term_ask_module_name(Term& t);

// Waits for a key (when there is a console to press one on); a signal ends the wait too.
void term_wait_key(Term& t);
