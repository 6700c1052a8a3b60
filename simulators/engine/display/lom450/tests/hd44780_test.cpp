// The character display's controller: addresses of the terminal's positions, the commands
// and data bytes, the definition's limits and the dialog's four lines.
#include <gtest/gtest.h>

#include "engine/display/hd44780.h"

namespace {

// A definition's column value, a position counted from 1, and the controller address expected for
// it.
struct GotoCase {
    int columns_asked;
    int column, row;
    int address;
};

// Rows 3 and 4 carry on where rows 1 and 2 end: with 20 columns, column 5 of row 4 is 64 + 20 + 4
// = 88. In the split cases one row crosses both halves, so column 9 jumps to 0x40 and column 16 to
// 0x47.
TEST(Hd44780, TerminalPositionsGiveTheControllersAddresses)
{
    constexpr GotoCase CASES[] = {
        {20, 1, 1, 0},  {20, 20, 1, 19}, {20, 1, 2, 0x40},  {20, 1, 3, 20},      {20, 5, 4, 88},
        {40, 3, 3, 42}, {'X', 8, 1, 7},  {'X', 9, 1, 0x40}, {0x88, 16, 1, 0x47},
    };
    for (const GotoCase& c : CASES) {
        Hd44780State h;
        hd44780_define(h, c.columns_asked, 4);
        hd44780_goto(h, c.column, c.row);
        EXPECT_EQ(c.address, h.address) << c.columns_asked << ": " << c.column << "," << c.row;
    }
}

TEST(Hd44780, DefinitionIsLimitedAndClearsTheDisplay)
{
    Hd44780State h;
    // Filled with something other than spaces, so that the check of the last byte proves the
    // clearing.
    h.data.fill('x');
    // Both values are too large and come back as the limits, 40 columns and 4 rows.
    hd44780_define(h, 60, 9);
    EXPECT_EQ(40, h.term.columns);
    EXPECT_EQ(4, h.term.rows);
    EXPECT_FALSE(h.split);
    EXPECT_EQ(2, h.term.overflow_mode);
    EXPECT_EQ(' ', h.data[255]);
    EXPECT_EQ(0, h.address);
    hd44780_define(h, 'X', 1);
    EXPECT_EQ(HD44780_SPLIT_COLUMNS, h.term.columns);
    EXPECT_TRUE(h.split);
    EXPECT_EQ(0, h.term.overflow_mode) << "one row cannot scroll";
}

TEST(Hd44780, CommandsMoveTheAddressAndDataLandsThere)
{
    Hd44780State h;
    hd44780_define(h, 20, 4);
    // Bit 7 marks an address command, the rest being the address: 0x85 selects 5.
    hd44780_command(h, 0x85);
    hd44780_data(h, 'A');
    EXPECT_EQ('A', h.data[5]);
    EXPECT_EQ("     A", hd44780_lines(h)[0].substr(0, 6)) << "column 6 of the first line";
    // Home, then the character generator: data is dropped and reads give 0.
    hd44780_command(h, 0x02);
    EXPECT_EQ(0, h.address);
    hd44780_command(h, 0x48);
    EXPECT_EQ(HD44780_CG, h.address);
    // A copy of all the data, so a byte stored anywhere by the next write would be noticed.
    const auto before = h.data;
    hd44780_data(h, 'Z');
    EXPECT_EQ(before, h.data);
    EXPECT_EQ(0, hd44780_read(h));
    // The address wraps at the end of the display data.
    hd44780_command(h, 0xFF);
    hd44780_data(h, 'q');
    hd44780_data(h, 'r');
    EXPECT_EQ('q', h.data[0x7F]);
    // Two data bytes from 0x7F on leave the address at 0x81.
    EXPECT_EQ(0x81, h.address);
    // The ignored instructions change nothing.
    for (uint8_t b : {0x00, 0x06, 0x0C, 0x0D, 0x08, 0x38})
        hd44780_command(h, b);
    EXPECT_EQ(0x81, h.address);
}

TEST(Hd44780, DialogLinesFollowTheFourLineLayoutAndEndAtZero)
{
    // Not defined first, so the four lines of 20 come from the state's initial values.
    Hd44780State h;
    for (int i = 0; i < HD44780_BYTES; ++i)
        h.data[size_t(i)] = uint8_t('a' + i % 26);
    // A zero at the fourth place of the second line, which begins at 64, cuts that line to three
    // characters; the others keep their full length.
    h.data[64 + 3] = 0;
    const auto lines = hd44780_lines(h);
    EXPECT_EQ("abcdefghijklmnopqrst", lines[0]);
    EXPECT_EQ("mno", lines[1]);  // 64 % 26 = 12
    EXPECT_EQ("uvwxyzabcdefghijklmn", lines[2]);
    EXPECT_EQ(20u, lines[3].size());
}

TEST(Hd44780, ScrollMovesEveryLineUpAndClearsTheLast)
{
    Hd44780State h;
    hd44780_define(h, 20, 4);
    // Each row is filled with its own digit, so the lines show afterwards which row moved where.
    for (int row = 1; row <= 4; ++row) {
        hd44780_goto(h, 1, row);
        for (int i = 0; i < 20; ++i)
            hd44780_data(h, uint8_t('0' + row));
    }
    // Set directly, away from where the writes ended, so the address checked below can only come
    // from the terminal's position: row 4 begins at 84 and column 3 adds 2.
    h.term.column = 3;
    h.term.row = 4;
    hd44780_scroll(h);
    const auto lines = hd44780_lines(h);
    EXPECT_EQ(std::string(20, '2'), lines[0]);
    EXPECT_EQ(std::string(20, '3'), lines[1]);
    EXPECT_EQ(std::string(20, '4'), lines[2]);
    EXPECT_EQ(std::string(20, ' '), lines[3]);
    EXPECT_EQ(84 + 2, h.address) << "back at the terminal's position";
}

}  // namespace
