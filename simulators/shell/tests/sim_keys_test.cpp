// Typed keys for the module: the window system's characters in the module's code page, and
// the keypad digits of Alt codes.
#include <gtest/gtest.h>

#include <Qt>

#include "sim_keys.h"

TEST(SimKeys, CodePageAndKeypad)
{
    const struct {
        uint8_t in, out;
    } map[] = {
        {0xC4, 0x8E}, {0xD6, 0x99}, {0xDC, 0x9A}, {0xDF, 0xE1}, {0xE4, 0x84},
        {0xF6, 0x94}, {0xFC, 0x81}, {'a', 'a'},   {0xE9, 0xE9},
    };
    for (auto c : map)
        EXPECT_EQ(c.out, sim_key_to_module(c.in)) << int(c.in);
    EXPECT_EQ(7, sim_keypad_digit(Qt::Key_7));
    EXPECT_EQ(7, sim_keypad_digit(Qt::Key_Home));
    EXPECT_EQ(0, sim_keypad_digit(Qt::Key_Insert));
    EXPECT_EQ(-1, sim_keypad_digit(Qt::Key_A));
}
