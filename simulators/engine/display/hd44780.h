// The HD44780 controller of an external character display (up to 40 x 4): its display data,
// the commands that clear it and move its address, and the terminal's moves on it (position,
// scrolling). The dialog that shows the display reads four lines of 20 characters.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/display/disp_state.h"

constexpr int HD44780_LINES = 4;
constexpr int HD44780_LINE_CHARS = 20;
// Split display: 16 x 1 whose right half lies at the second line's address ('TD' 'X').
constexpr int HD44780_SPLIT_COLUMNS = 16;

// Power-on of the module: the display is undefined again; its data and address stay.
void hd44780_power_on(Hd44780State& h);
// 'TD': defines the display (columns at most 40, 'X' or 0x88 the split display; rows at most
// 4), homes its terminal and initialises the controller.
void hd44780_define(Hd44780State& h, int columns, int rows);
// One instruction byte: 0x01 clear, 0x02/0x03 home, 0x40.. character generator address,
// 0x80.. display address; the others are accepted and change nothing here.
void hd44780_command(Hd44780State& h, uint8_t b);
// One data byte at the address, which advances (dropped while the character generator is
// addressed).
void hd44780_data(Hd44780State& h, uint8_t b);
// The byte at the address, which advances (0 while the character generator is addressed).
uint8_t hd44780_read(Hd44780State& h);
// Sets the address of column, row (from 1) of the defined display.
void hd44780_goto(Hd44780State& h, int column, int row);
// Moves every line up by one, clears the last and sets the terminal's position again.
void hd44780_scroll(Hd44780State& h);
// The dialog's lines: display bytes 0.., 64.., 20.., 84.., each up to 20 characters and ending
// at a 0 byte.
std::array<std::string, HD44780_LINES> hd44780_lines(const Hd44780State& h);
