#include "sim_keys.h"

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
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    switch (key) {
    case Qt::Key_Insert: return 0;
    case Qt::Key_End: return 1;
    case Qt::Key_Down: return 2;
    case Qt::Key_PageDown: return 3;
    case Qt::Key_Left: return 4;
    case Qt::Key_Clear: return 5;
    case Qt::Key_Right: return 6;
    case Qt::Key_Home: return 7;
    case Qt::Key_Up: return 8;
    case Qt::Key_PageUp: return 9;
    default: return -1;
    }
}
