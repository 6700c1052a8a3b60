// ASCII letter case: only 'a'..'z' and 'A'..'Z' change; every other byte (digits, signs,
// bytes from 0x80 on) stays as it is, whatever the locale. Hexadecimal digits likewise.
#pragma once

#include <string_view>

constexpr char ascii_upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// True when a and b are equal but for the case of ASCII letters.
constexpr bool ascii_iequal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i]))
            return false;
    return true;
}

// Which letters a hexadecimal digit may be: 'A'..'F' and 'a'..'f', or 'A'..'F' only.
enum class AsciiHex { ANY_CASE, UPPER_CASE };

// The value 0..15 of a hexadecimal digit; -1 for any other byte (a char of 0x80 or above
// passed as a negative number included).
constexpr int ascii_hex_value(int c, AsciiHex letters = AsciiHex::ANY_CASE)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (letters == AsciiHex::ANY_CASE && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The upper-case hexadecimal digit of the low four bits of value.
constexpr char ascii_hex_digit(unsigned value)
{
    return "0123456789ABCDEF"[value & 15];
}
