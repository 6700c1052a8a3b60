// Text on the family: user characters ('E' reads exactly one character's bytes), characters
// from the user table when the font lacks them, the terminal's CR, LF, FF and wrapping,
// strings, pictures sent with 'UL', the menu and the blinking cursor.
#include <gtest/gtest.h>

#include "lom436_harness.h"

namespace {

// An 8 x 8 user character: a frame.
const Bytes FRAME = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};

TEST(Lom436Text, UserCharactersReadOneCharacterAndFillMissingCodes)
{
    // Without a font every code comes from the user table (range 2..1, 6 x 8 cells of 8 bytes).
    Lom436Harness h(SIM_LOM436_D, false);
    h.run(cat({esc("E", {3}), FRAME, esc("S", {1, 'k'})}));
    EXPECT_EQ(h.replies(), Bytes{'k'});
    EXPECT_EQ(h.state().user_chars[16], 0xFF);
    h.run(cat({esc("ZL", {0, 0}), Bytes{3, 0}}));
    EXPECT_EQ(lom436_rows(h, {0, 0, 5, 1}), "######\n#.....\n");
    // Offsets wrap at the table's end: character 17 lands on character 1's bytes.
    h.run(cat({esc("E", {17}), Bytes(8, 0x18)}));
    EXPECT_EQ(h.state().user_chars[0], 0x18);

    // The LOM412-B's table has 64 bytes: character 9 is character 1 again.
    Lom436Harness b(SIM_LOM412_B, false);
    b.run(cat({esc("E", {9}), FRAME}));
    EXPECT_EQ(b.state().user_chars.size(), 64u);
    EXPECT_EQ(b.state().user_chars[1], 0x81);
    // The LOM416-C has no 'E': its bytes are plain characters, drawn from an all-zero table.
    Lom436Harness c(SIM_LOM416_C, false);
    c.run(cat({esc("E", {1}), FRAME, esc("S", {1, 'e'})}));
    EXPECT_EQ(c.replies(), Bytes{'e'});
    EXPECT_EQ(c.ink(), 0);
}

TEST(Lom436Text, TerminalWrapsWithoutScrolling)
{
    Lom436Harness h(SIM_LOM436_D);  // 6 x 8 cells: 40 columns, 16 rows
    Lom436State& s = h.state();
    EXPECT_EQ(s.term_cols, 40);
    EXPECT_EQ(s.term_rows, 16);
    h.run(cat({esc("O", {40, 16}), text_bytes("AB")}));
    EXPECT_EQ(s.term_col, 2);
    EXPECT_EQ(s.term_row, 1);
    EXPECT_GT(h.ink({234, 120, 239, 127}), 0);  // 'A' in the last cell
    EXPECT_GT(h.ink({0, 0, 5, 7}), 0);          // 'B' wrapped to the top
    h.run(cat({esc("O", {5, 16}), Bytes{0x0A}}));
    EXPECT_EQ(s.term_row, 1);
    h.run(Bytes{0x0D});
    EXPECT_EQ(s.term_col, 1);
    h.run(cat({esc("O", {0, 200}), Bytes{0x0C}}));
    EXPECT_EQ(h.ink(), 0);
    EXPECT_EQ(s.term_row, 1);
    // A narrower terminal font lowers the cursor to the new size.
    h.run(esc("O", {40, 16}));
    h.m().flash.bytes[16] = 0xFF;  // font 1: none, so the slot keeps font 3
    h.run(esc("FT", {1}));
    EXPECT_EQ(s.term_col, 40);
}

TEST(Lom436Text, PicturesAndUserCharactersKeepTheInputInStep)
{
    Lom436Harness h(SIM_LOM412_B);
    // 'UL' x y, then width 10, height 2 and two rows of two bytes.
    h.run(cat({esc("UL", {100, 5, 10, 2, 0xFF, 0xC0, 0x80, 0x40}), esc("S", {1, 'u'})}));
    EXPECT_EQ(h.replies(), Bytes{'u'});
    EXPECT_EQ(lom436_rows(h, {100, 5, 109, 6}), "##########\n#........#\n");
    // A picture reaching past the display is cut at its edge, all its bytes are still read.
    h.run(cat({esc("UL", {116, 30, 16, 4}), Bytes(8, 0xFF), esc("S", {1, 'v'})}));
    EXPECT_EQ(h.replies(), Bytes{'v'});
    EXPECT_EQ(h.ink({116, 30, 119, 31}), 8);
}

TEST(Lom436Text, MenuSelectsRestoresAndReports)
{
    Lom436Harness h(SIM_LOM436_D);
    h.run(esc("RM", {0, 0, 239, 127, 3}));
    const int before = h.ink();
    h.run(cat({esc("NH", {10, 10}), text_bytes("one|two|three"), Bytes{0, 9}}));
    // Box: 5 characters of 6 + 4 wide, 3 lines of 8 + 2 high; the last entry preselected.
    EXPECT_EQ(lom436_rows(h, {10, 10, 44, 10}), std::string(35, '#') + "\n");
    EXPECT_EQ(lom436_rows(h, {10, 36, 10, 36}), "#\n");
    EXPECT_EQ(h.state().menu.selected, 3);
    h.run(cat({esc("NN"), esc("NP"), esc("NP"), esc("NP")}));
    EXPECT_EQ(h.state().menu.selected, 1);
    h.run(esc("NS"));
    EXPECT_EQ(h.replies(), Bytes{1});
    EXPECT_EQ(h.ink(), before);
    // Without a menu nothing is sent.
    h.run(esc("NS"));
    EXPECT_TRUE(h.replies().empty());
}

TEST(Lom436Text, BlinkingCursorInvertsTheTerminalCellBetweenCommands)
{
    Lom436Harness h(SIM_LOM436_D);
    h.run(cat({esc("O", {3, 2}), esc("QC", {1})}));
    // Waiting for input, the cursor is shown at once; the next command hides it first.
    EXPECT_EQ(h.ink({12, 8, 17, 15}), 48);
    EXPECT_EQ(h.ink(), 48);
    h.run(esc("H", {12, 8, 17, 15}));
    EXPECT_EQ(h.replies(), (Bytes{6, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A pattern cursor on a rectangle restores what it covered.
    h.run(cat({esc("QC", {0}), esc("RS", {0, 40, 7, 43}), esc("QD", {0, 40, 7, 43}), esc("QM"),
               Bytes{0}}));
    EXPECT_EQ(h.ink({0, 40, 7, 43}), 0);
    h.run(esc("QZ", {0}));
    EXPECT_EQ(h.ink({0, 40, 7, 43}), 32);
}

}  // namespace
