// The text terminal of the displays with a terminal plane (the Zolt436-D's): a character grid in a
// window of the terminal plane, with a blinking cursor, line wrap and an overflow rule (clear, back
// to the top, scroll). Bytes that start no command are printed here.
#pragma once

#include <cstdint>
#include <string_view>

#include "simdisplay/disp_state.h"

// Firmware ticks between two cursor blinks.
constexpr uint8_t TERMWIN_BLINK_TICKS = 6;

void termwin_power_on(Display& d);
// The current window becomes the terminal window (cursor home, scrolling, wrap, cursor and
// terminal on); the terminal plane is cleared.
void termwin_window(Display& d);
// Prints one byte (CR, LF and FF act).
void termwin_putc(Display& d, uint8_t b);
void termwin_puts(Display& d, std::string_view text);
// Two upper-case hexadecimal digits.
void termwin_put_hex(Display& d, uint8_t b);
void termwin_cursor_show(Display& d);
void termwin_cursor_hide(Display& d);
// Called by the firmware while it waits: blinks the cursor when its countdown has run out.
void termwin_cursor_blink(Display& d);
// The tick counts the blink countdown down.
void termwin_tick(Display& d);

// The 'T' group: 'TA' off, 'TE' on, 'TC' cursor, 'TP' position, 'TS' save, 'TR' restore,
// 'TV' version, 'TQ' interface and address. The caller hides the cursor before and shows it
// after each command (termwin_command_begin/end).
void termwin_command_begin(Display& d);
void termwin_command_end(Display& d);
void termwin_off(Display& d);
void termwin_on(Display& d);
void termwin_cursor(Display& d, int n);
void termwin_position(Display& d, int column, int row);
void termwin_save(Display& d);
void termwin_restore(Display& d);
void termwin_version(Display& d);
void termwin_interface(Display& d);
