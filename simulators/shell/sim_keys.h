// Typed keys for the module's key buffer: characters of the window system (Latin-1) in the
// module's character set (code page 437), and the digits of the numeric keypad for Alt
// codes. No Qt beyond the key numbers it is given.
#pragma once

#include <cstdint>

// The umlauts and sharp s in code page 437; every other code unchanged.
uint8_t sim_key_to_module(uint8_t latin1);
// The digit of a keypad key (Qt key number) while Alt is held: the digit keys, and with
// Num Lock off Insert 0, End 1, Down 2, Page Down 3, Left 4, Clear 5, Right 6, Home 7, Up 8,
// Page Up 9. -1 for other keys.
int sim_keypad_digit(int qt_key);
