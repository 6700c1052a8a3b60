// The text terminal: a character grid in a window of the display, with a blinking cursor, line
// wrap and an overflow rule (clear, back to the top, scroll). Bytes that start no command are
// printed here.
//
// The grid's cells come from the terminal font and the line spacing; the window may be turned
// (rotation 1: the rows run rightwards and the text upwards, 2: upside down, 3: the rows run
// leftwards). Text goes to the terminal plane where the lineage has one, else into the display
// plane in the display's colours (colour_fg on colour_bg; the terminal's background fills
// cleared cells). Output may be redirected to the external character display (hd44780.h) or
// switched off (Display::term_output); the window commands always act on the LCD's terminal.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/display/disp_state.h"

// Firmware ticks between two cursor blinks.
constexpr uint8_t TERMWIN_BLINK_TICKS = 6;

void termwin_power_on(Display& d);
// 'TW': the current window becomes the terminal window, turned by rotation (AND 3): cursor
// home, scrolling, wrap, cursor and terminal on; the terminal plane is cleared (or, without
// one, the window is filled with the background colour).
void termwin_window_turned(Display& d, int rotation);
// The same keeping the terminal's rotation: the current window becomes the terminal window.
void termwin_window(Display& d);
// Recomputes the grid from the window, the terminal font and the spacing; the cursor is kept
// inside it.
void termwin_grid(Display& d);
// Prints one byte on the selected output (CR, LF and FF act).
void termwin_putc(Display& d, uint8_t b);
void termwin_puts(Display& d, std::string_view text);
// Two upper-case hexadecimal digits.
void termwin_put_hex(Display& d, uint8_t b);
void termwin_cursor_show(Display& d);
void termwin_cursor_hide(Display& d);
// Called by the firmware while it waits: blinks the cursor when its countdown has run out and
// the output goes to the LCD.
void termwin_cursor_blink(Display& d);
// The tick counts the blink countdown down; true when this made a blink of a shown cursor
// due (the firmware's next wait takes it).
bool termwin_tick(Display& d);
// Ticks until the cursor blinks next; 0 while it does not blink (no cursor on the LCD).
int termwin_tick_due(const Display& d);

// The 'T' group: 'TA' off, 'TE' on, 'TC' cursor, 'TP' position, 'TS' save, 'TR' restore,
// 'TM' overflow mode, 'TZ' wrap, 'TV' version, 'TQ' interface and address. They act on the
// selected output's terminal. The caller hides the cursor before and shows it after each
// command (termwin_command_begin/end).
void termwin_command_begin(Display& d);
void termwin_command_end(Display& d);
void termwin_off(Display& d);
void termwin_on(Display& d);
void termwin_cursor(Display& d, int n);
void termwin_position(Display& d, int column, int row);
void termwin_save(Display& d);
void termwin_restore(Display& d);
void termwin_overflow_mode(Display& d, int n);
void termwin_wrap(Display& d, int n);
void termwin_version(Display& d);
void termwin_interface(Display& d);
// 'TI', 'TX', 'TN': output on the LCD, on the character display (only once it is defined),
// nowhere.
void termwin_output(Display& d, TermOutput out);
