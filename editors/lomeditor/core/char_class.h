// The character classes of macro files: ASCII letters and digits only; bytes above 127
// belong to no class.
#pragma once

#include "platform/ascii.h"

inline bool ide_is_letter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool ide_is_digit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool ide_is_hex(unsigned char c)
{
    return ascii_hex_value(c) >= 0;
}

// A letter, digit, '_' or '-': the characters of a word.
inline bool ide_is_word_char(unsigned char c)
{
    return ide_is_letter(c) || ide_is_digit(c) || c == '_' || c == '-';
}

inline unsigned char ide_upper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}
