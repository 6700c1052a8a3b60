// ASCII letter case: only 'a'..'z' and 'A'..'Z' change; every other byte (digits, signs,
// bytes from 0x80 on) stays as it is, whatever the locale.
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
