// What Pixterm shows: the display ring, the four display modes, the help line on the top row
// and the title.
#pragma once

#include <string>

#include "term_state.h"

// The ring: a received byte (written to the capture file first), and the oldest byte or -1.
void term_ring_put(Term& t, uint8_t byte);
int term_ring_get(Term& t);

// One byte as the display mode shows it ("%3dd ", "%02Xh ", "[%02Xh:%3dd:%c] ").
std::string term_format_byte(int mode, uint8_t byte);
int term_items_per_line(int mode, int width);

// Shows one byte, starting a new display line when the current one is full.
void term_show_byte(Term& t, uint8_t byte);
// Starts a new display line at the next byte.
void term_new_line(Term& t);

// The help lines (plain, SHIFT, CTRL, ALT with or without the high rates).
std::string term_help_text(int help, bool high_rate);
// Writes a help line over the top row.
void term_show_help(Term& t, int help);

// The title for a code (TITLE_NORMAL or one of the hand-over codes).
std::string term_title_text(const Term& t, int code);
// Shows it on the console and on the link endpoint.
void term_show_title(Term& t, int code = TITLE_NORMAL);

// A rate the port refused, as a line of the console starts it ("The port does not take
// 921600 baud").
std::string term_rate_refused(int baud);
// Why the port's last rate change to baud failed, as a line of the console starts it: the
// refusal's words, or what happened ("Cannot set 921600 baud: /dev/ttyUSB0 has gone").
std::string term_rate_failure(const PortConfig& pc, int baud);

// Reads the console size and sets the line accounting; keeps the top row for the help line.
void term_read_size(Term& t);
