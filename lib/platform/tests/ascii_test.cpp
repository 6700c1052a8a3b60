// Hexadecimal digits of either case or upper case only, whatever the locale.
#include <gtest/gtest.h>

#include "platform/ascii.h"

namespace {

TEST(Ascii, HexadecimalDigits)
{
    struct Case {
        int c;
        int any_case;    // ascii_hex_value(c)
        int upper_case;  // ascii_hex_value(c, AsciiHex::UPPER_CASE)
    };
    const Case cases[] = {
        {'0', 0, 0},          {'9', 9, 9},   {'A', 10, 10}, {'F', 15, 15}, {'a', 10, -1},
        {'f', 15, -1},        {'/', -1, -1}, {':', -1, -1}, {'@', -1, -1}, {'G', -1, -1},
        {'`', -1, -1},        {'g', -1, -1}, {' ', -1, -1}, {0, -1, -1},   {0xC1, -1, -1},
        {char(0xE1), -1, -1},  // a byte from 0x80 on, passed as a signed char
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii_hex_value(c.c), c.any_case) << c.c;
        EXPECT_EQ(ascii_hex_value(c.c, AsciiHex::UPPER_CASE), c.upper_case) << c.c;
    }
}

TEST(Ascii, HexadecimalDigitOfTheLowFourBits)
{
    const std::pair<unsigned, char> cases[] = {{0, '0'},  {9, '9'},    {10, 'A'},
                                               {15, 'F'}, {0x1F, 'F'}, {0xFFFFFFF0u, '0'}};
    for (const auto& [value, digit] : cases)
        EXPECT_EQ(ascii_hex_digit(value), digit) << value;
    for (unsigned v = 0; v < 16; ++v)
        EXPECT_EQ(ascii_hex_value(ascii_hex_digit(v)), int(v));
}

}  // namespace
