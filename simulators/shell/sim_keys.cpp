#include "sim_keys.h"

#include "platform/qt/keypad.h"

#include <Qt>

uint8_t sim_key_to_module(uint8_t c)
{
    switch (c) {
    case 0xC4: return 0x8E;  // A umlaut
    case 0xD6: return 0x99;  // O umlaut
    case 0xDC: return 0x9A;  // U umlaut
    case 0xDF: return 0xE1;  // sharp s
    case 0xE4: return 0x84;  // a umlaut
    case 0xF6: return 0x94;  // o umlaut
    case 0xFC: return 0x81;  // u umlaut
    default: return c;
    }
}

int sim_keypad_digit(int key)
{
    return qt_keypad_digit(key);
}
