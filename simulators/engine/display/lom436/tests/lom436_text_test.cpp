// Text on the family: user characters ('E' reads exactly one character's bytes), characters
// from the user table when the font lacks them, the terminal's CR, LF, FF and wrapping,
// strings, pictures sent with 'UL', fonts and pictures in each member's byte order, the menu
// and the blinking cursor.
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
    Lom436Harness h(SIM_LOM436_C);
    // 'UL' x y, then width 10, height 2 and two rows of two bytes.
    h.run(cat({esc("UL", {100, 5, 10, 2, 0xFF, 0xC0, 0x80, 0x40}), esc("S", {1, 'u'})}));
    EXPECT_EQ(h.replies(), Bytes{'u'});
    EXPECT_EQ(lom436_rows(h, {100, 5, 109, 6}), "##########\n#........#\n");
    // The LOM412-B takes its pictures in bands of 8 rows: a byte a column, bit 0 on top.
    Lom436Harness b(SIM_LOM412_B);
    b.run(cat({esc("UL", {100, 5, 10, 2, 3, 1, 1, 1, 1, 1, 1, 1, 1, 3}), esc("S", {1, 'u'})}));
    EXPECT_EQ(b.replies(), Bytes{'u'});
    EXPECT_EQ(lom436_rows(b, {100, 5, 109, 6}), "##########\n#........#\n");
    // A picture reaching past the display is cut at its edge, all its bytes are still read.
    b.run(cat({esc("UL", {116, 28, 16, 4}), Bytes(16, 0x0F), esc("S", {1, 'v'})}));
    EXPECT_EQ(b.replies(), Bytes{'v'});
    EXPECT_EQ(b.ink({116, 28, 119, 31}), 16);
}

// A 5 x 9 glyph (two bands on the column members) and a 10 x 3 picture: a frame with a dot.
struct OrderCase {
    SimModelId id;
    char order;
};

Bytes record_of(char order, const std::vector<std::string>& rows)
{
    const int h = int(rows.size()), w = int(rows[0].size());
    Bytes packed((size_t(w) + 7) / 8 * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rows[size_t(y)][size_t(x)] == '#')
                packed[size_t(y * ((w + 7) / 8) + x / 8)] |= uint8_t(0x80 >> (x & 7));
    return lom436_pack(order, packed, w, h);
}

const std::vector<std::string> GLYPH = {"#####", "#...#", "#...#", "#.#.#", "#...#",
                                        "#...#", "#...#", "#...#", "#####"};
const std::vector<std::string> PICTURE = {"##########", "#.......##", "##########"};

void put(FlashImage& f, uint32_t at, const Bytes& bytes)
{
    std::copy(bytes.begin(), bytes.end(), f.bytes.begin() + at);
}

std::string joined(const std::vector<std::string>& rows)
{
    std::string out;
    for (const std::string& r : rows)
        out += r + "\n";
    return out;
}

class Lom436Order : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Lom436Order, FontsAndPicturesOfTheMembersOwnByteOrderShow)
{
    const OrderCase& c = GetParam();
    Lom436Harness h(c.id, false);
    FlashImage& f = h.m().flash;
    // Font 1 in the member's order for 'A' only, font 2 an "FH" record of the same glyph,
    // font 4 a record of a byte order the member does not have.
    const Bytes glyph = record_of(c.order, GLYPH), rows = record_of('H', GLYPH);
    const char other = c.order == 'V' ? 'h' : 'V';
    const Bytes foreign = record_of(other, GLYPH);
    Bytes own = {'F', uint8_t(c.order), 'A', 'A', 5, 9, 0, uint8_t(glyph.size())};
    Bytes fh = {'F', 'H', 'A', 'A', 5, 9, 0, uint8_t(rows.size())};
    Bytes wrong = {'F', uint8_t(other), 'A', 'A', 5, 9, 0, uint8_t(foreign.size())};
    const uint32_t f1 = 4000, f2 = 4100, f4 = 4200, p0 = 4300;
    put(f, f1, cat({own, glyph}));
    put(f, f2, cat({fh, rows}));
    put(f, f4, cat({wrong, foreign}));
    const Bytes picture = record_of(c.order, PICTURE);
    put(f, p0, cat({Bytes{10, 3}, picture}));
    for (auto [n, at] : {std::pair{1, f1}, {2, f2}, {4, f4}}) {
        f.bytes[16 + 2 * size_t(n - 1)] = uint8_t(at);
        f.bytes[17 + 2 * size_t(n - 1)] = uint8_t(at >> 8);
    }
    f.bytes[48] = uint8_t(p0);
    f.bytes[49] = uint8_t(p0 >> 8);

    h.run(cat({esc("F", {1, 1, 1}), esc("ZL", {0, 0}), Bytes{'A', 0}}));
    EXPECT_EQ(lom436_rows(h, {0, 0, 4, 8}), joined(GLYPH));
    h.run(cat({esc("F", {2, 1, 1}), esc("ZL", {8, 0}), Bytes{'A', 0}}));
    EXPECT_EQ(lom436_rows(h, {8, 0, 12, 8}), joined(GLYPH));
    // A foreign record leaves the slot with font 2.
    h.run(cat({esc("F", {4, 1, 1}), esc("ZL", {16, 0}), Bytes{'A', 0}}));
    EXPECT_EQ(h.state().fonts[LOM436_FONT_TEXT].number, 2);
    EXPECT_EQ(lom436_rows(h, {16, 0, 20, 8}), joined(GLYPH));
    h.run(esc("UE", {0, 12, 0}));
    EXPECT_EQ(lom436_rows(h, {0, 12, 9, 14}), joined(PICTURE));
    // The hardcopy of the picture comes back in the same order, after its width and height.
    h.run(esc("H", {0, 12, 9, 14}));
    EXPECT_EQ(h.replies(), cat({Bytes{10, 3}, picture}));
}

INSTANTIATE_TEST_SUITE_P(Members, Lom436Order,
                         ::testing::Values(OrderCase{SIM_LOM436_D, 'H'},
                                           OrderCase{SIM_LOM422_C, 'h'},
                                           OrderCase{SIM_LOM416_C, 'V'},
                                           OrderCase{SIM_LOM412_B, 'V'}),
                         [](const auto& info) {
                             std::string s = model_row(info.param.id).name;
                             s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
                             return s;
                         });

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
