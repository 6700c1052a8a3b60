// The numeric keypad in the windowed programs: Alt + keypad digits type a number.
#pragma once

// The digit of a keypad key (a Qt key number): the digit keys, and with Num Lock off Insert 0,
// End 1, Down 2, Page Down 3, Left 4, Clear 5, Right 6, Home 7, Up 8, Page Up 9. -1 for other
// keys. The caller checks that the key came from the keypad.
int qt_keypad_digit(int qt_key);
