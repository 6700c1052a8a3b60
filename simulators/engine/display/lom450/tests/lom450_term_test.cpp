// The terminal of the LOM450-E and the LOM450K-E running: windows in four rotations scrolling
// along their rows as golden screens, the overflow and wrap rules, the text plane shown and
// hidden, the blinking cursor, the output selector and the character display fed by the
// terminal and by its own commands, and the LOM450K-E's terminal in colour.
#include <gtest/gtest.h>

#include <bit>

#include "disp_golden.h"
#include "eventually.h"
#include "sim_harness.h"
#include "engine/display/disp_draw.h"
#include "engine/display/hd44780.h"
#include "engine/display/termwin.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450e_looks.h"

namespace {

Bytes rect(int x1, int y1, int x2, int y2)
{
    return {uint8_t(x1), uint8_t(x1 >> 8), uint8_t(y1), 0,
            uint8_t(x2), uint8_t(x2 >> 8), uint8_t(y2), 0};
}

// Set pixels of the text plane in r.
int text_pixels(SimModule& m, const DispRect& r)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    int n = 0;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x)
            n += disp_pixel_test(d, d.term.data(), x, y);
    return n;
}

// The terminal's text plane as the view gets it (blank while the terminal is off).
int shown_text_pixels(SimModule& m)
{
    Display& d = m.display;
    const size_t plane = size_t(d.geo.plane_bytes);
    std::vector<uint8_t> pict(plane), blink(plane), term(plane);
    disp_copy_planes(d, pict, blink, term);
    int n = 0;
    for (uint8_t b : term)
        n += std::popcount(b);
    return n;
}

class Lom450TermRotation : public ::testing::TestWithParam<int> {};

// A framed window of 160 x 100 with font 4 (8 x 8) and two pixels between lines: 20 x 10 cells
// upright, 12 x 16 turned. Eighteen lines and a long one that wraps make every rotation scroll;
// the frame on the graphics plane stays.
TEST_P(Lom450TermRotation, WindowScrollsAlongItsRows)
{
    const int rotation = GetParam();
    SimHarness h(SIM_LOM450_E);
    Bytes b = cat({esc("RO", cat({rect(38, 28, 201, 131), {0}})),
                   esc("TW", cat({rect(40, 30, 199, 129), {uint8_t(rotation)}})), esc("TF", {4}),
                   esc("TY", {2}), esc("TC", {0})});
    for (int i = 1; i <= 18; ++i)
        b = cat({b, text_bytes("Line " + std::to_string(i) + "\r\n")});
    b = cat({b, text_bytes("wrapping over the end of a line")});
    h.run(b);
    const TerminalState& t = h.m().display.terminal;
    EXPECT_EQ(rotation & 1 ? 12 : 20, t.columns);
    EXPECT_EQ(rotation & 1 ? 16 : 10, t.rows);
    DispGuard hold(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, "lom450e_term_rot" + std::to_string(rotation)));
}

INSTANTIATE_TEST_SUITE_P(Rotations, Lom450TermRotation, ::testing::Values(0, 1, 2, 3));

TEST(Lom450Term, PowerOnGivesTheWholeDisplayInFontFive)
{
    SimHarness h(SIM_LOM450_E);
    const Display& d = h.m().display;
    EXPECT_TRUE((DispRect{0, 0, 319, 239}) == d.terminal.window);
    EXPECT_EQ(45, d.terminal.columns) << "7 x 12 cells";
    EXPECT_EQ(20, d.terminal.rows);
    EXPECT_EQ(TERM_OUT_LCD, d.term_output);
    EXPECT_EQ(0, d.chars.term.columns) << "no character display defined";
}

TEST(Lom450Term, OverflowModeAndPositionRules)
{
    SimHarness h(SIM_LOM450_E);
    const TerminalState& t = h.m().display.terminal;
    // A window of one row cannot scroll: mode 2 becomes 0.
    h.run(cat({esc("TW", cat({rect(0, 0, 69, 11), {0}})), esc("TM", {2})}));
    EXPECT_EQ(1, t.rows);
    EXPECT_EQ(0, t.overflow_mode);
    // Positions above the grid become its last column and row.
    h.run(cat({esc("TW", cat({rect(0, 0, 69, 47), {0}})), esc("TP", {99, 99})}));
    EXPECT_EQ(10, t.column);
    EXPECT_EQ(4, t.row);
    // The last cell filled: the overflow waits; 'TM' 1 puts the cursor at the top row.
    h.run(text_bytes("x"));
    EXPECT_TRUE(t.pending);
    h.run(esc("TM", {1}));
    EXPECT_EQ(1, t.column);
    EXPECT_EQ(1, t.row);
    // Wrap off: a long line keeps overwriting the last column.
    h.run(cat({esc("TZ", {0}), text_bytes("\x0c"
                                          "ABCDEFGHIJKLMNOP")}));
    EXPECT_EQ(1, t.row);
    EXPECT_EQ(10, t.column);
}

TEST(Lom450Term, TextSentWhileOffShowsWhenTheTextPlaneComesBack)
{
    SimHarness h(SIM_LOM450_E);
    h.run(cat({esc("TC", {0}), esc("TA"), text_bytes("hidden")}));
    EXPECT_GT(text_pixels(h.m(), DispRect{0, 0, 41, 11}), 0);
    EXPECT_EQ(0, shown_text_pixels(h.m()));
    h.run(esc("TE"));
    EXPECT_GT(shown_text_pixels(h.m()), 0);
}

TEST(Lom450Term, FormFeedClearsOnlyTheWindow)
{
    SimHarness h(SIM_LOM450_E);
    h.run(cat(
        {esc("TW", cat({rect(100, 100, 199, 199), {0}})), esc("TC", {0}), text_bytes("inside")}));
    EXPECT_GT(text_pixels(h.m(), DispRect{100, 100, 199, 199}), 0);
    Display& d = h.m().display;
    {
        DispGuard hold(d.mem_lock);
        disp_plane_area(d, d.term.data(), DispRect{0, 0, 7, 7}, DISP_MODE_SET, DISP_SOLID);
    }
    h.run(text_bytes("\x0c"));
    EXPECT_EQ(0, text_pixels(h.m(), DispRect{100, 100, 199, 199}));
    EXPECT_EQ(64, text_pixels(h.m(), DispRect{0, 0, 7, 7}));
}

TEST(Lom450Term, CursorBlinksEverySixTicksWhileOnTheLcd)
{
    SimHarness h(SIM_LOM450_E);
    const TerminalState& t = h.m().display.terminal;
    auto cell = [&] { return text_pixels(h.m(), DispRect{0, 0, 6, 11}); };
    ASSERT_TRUE(eventually([&] { return cell() == 84; })) << "shown by the first idle pass";
    for (int i = 0; i < 6; ++i)
        sim_tick(h.m());
    ASSERT_TRUE(eventually([&] { return cell() == 0; }));
    EXPECT_FALSE(t.cursor_shown);
    // Output elsewhere: the cursor stays as it is.
    h.run(esc("TN"));
    for (int i = 0; i < 12; ++i)
        sim_tick(h.m());
    h.idle();
    EXPECT_EQ(0, cell());
    // Nothing is printed while no output is selected.
    h.run(text_bytes("gone"));
    EXPECT_EQ(0, text_pixels(h.m(), DispRect{0, 0, 319, 239}));
}

TEST(Lom450Term, CharacterDisplayTakesTheTerminalAndItsOwnBytes)
{
    SimHarness h(SIM_LOM450_E);
    const Display& d = h.m().display;
    // Without a definition the output stays on the LCD.
    h.run(esc("TX"));
    EXPECT_EQ(TERM_OUT_LCD, d.term_output);
    h.run(cat({esc("TD", {20, 4}), esc("TX"), text_bytes("one\r\ntwo\r\nthree\r\nfour\r\nfive")}));
    EXPECT_EQ(TERM_OUT_CHARS, d.term_output);
    auto lines = hd44780_lines(d.chars);
    EXPECT_EQ("two                 ", lines[0]);
    EXPECT_EQ("five                ", lines[3]);
    EXPECT_EQ(0, text_pixels(h.m(), DispRect{0, 12, 319, 239})) << "nothing on the LCD";
    // Controller bytes of their own: address 0x45 (line 2, column 6), then data.
    h.run(cat({esc("LB", {1, 0x85}), esc("LD", {2, 'O', 'K'})}));
    EXPECT_EQ("two  OK             ", hd44780_lines(d.chars)[0]);
    // FF clears the display; the data outlives a restart, the definition does not.
    const uint64_t passes = sim_power_on_count(h.m());
    sim_request_reset(h.m(), 0);
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(h.m()) != passes; }));
    h.idle();
    EXPECT_EQ("two  OK             ", hd44780_lines(d.chars)[0]);
    EXPECT_EQ(0, d.chars.term.columns);
    EXPECT_EQ(TERM_OUT_LCD, d.term_output);
}

// The LOM450K-E's display plane: a display of colour bytes with the LOM450-E's fonts, so that
// its terminal has cells whatever fonts the colour lineage brings.
struct ColourDisplay {
    DispLineage lineage = DISP_LINEAGE_LOM450KE;
    Display d;
    ColourDisplay()
    {
        lineage.fonts = lom450e_builtin_fonts();
        lineage.font_rules = DISP_LINEAGE_LOM450E.font_rules;
        disp_init(d, lineage, 320, 240, 8, nullptr, nullptr);
        d.colour_fg = 5;
        d.colour_bg = 2;
        d.win = DispRect{10, 10, 79, 33};  // 10 x 2 cells of 7 x 12
        termwin_window_turned(d, 0);
    }
    uint8_t px(int x, int y) const { return d.mem[size_t(y * 320 + x)]; }
};

TEST(Lom450kTerm, TextFillsCellsInTheTerminalColours)
{
    ColourDisplay c;
    EXPECT_EQ(2, c.px(10, 10)) << "a new window takes the background";
    EXPECT_EQ(0, c.px(9, 10));
    termwin_cursor(c.d, 0);
    termwin_puts(c.d, "H");
    int fg = 0, bg = 0;
    for (int y = 10; y < 22; ++y)
        for (int x = 10; x < 17; ++x)
            (c.px(x, y) == 5 ? fg : bg) += c.px(x, y) == 5 || c.px(x, y) == 2;
    EXPECT_GT(fg, 0);
    EXPECT_EQ(84, fg + bg) << "every pixel of the cell in one of the two colours";
    // The cursor flips the colour bits of its cell and back.
    termwin_cursor(c.d, 1);
    termwin_cursor_show(c.d);
    EXPECT_EQ(2 ^ 7, c.px(17, 10));
    termwin_cursor_hide(c.d);
    EXPECT_EQ(2, c.px(17, 10));
    // Scrolling moves the colour bytes: the second row comes up, the last takes the background.
    termwin_cursor(c.d, 0);
    termwin_puts(c.d, "\r\nI\r\n");
    EXPECT_EQ(2, c.px(10, 22));
    int moved = 0;
    for (int y = 10; y < 22; ++y)
        moved += c.px(11, y) == 5 || c.px(12, y) == 5 || c.px(13, y) == 5;
    EXPECT_GT(moved, 0) << "the I now stands in the first row";
}

}  // namespace

// The LOM450K-E hides its cursor before every command and shows it again afterwards, so a
// command that draws over the cursor's cell leaves the cursor shown on the new contents.
TEST(Lom450kTerm, CursorIsHiddenAroundEveryCommand)
{
    SimHarness h(SIM_LOM450K_E);
    const Display& d = h.m().display;
    if (d.terminal.columns == 0)
        GTEST_SKIP() << "the colour lineage has no terminal font";
    auto px = [&] { return d.mem[0]; };
    ASSERT_TRUE(eventually([&] { return d.terminal.cursor_shown; }));
    EXPECT_EQ(0 ^ 7, px());
    h.run(cat({esc("FD", {3, 3}), esc("RS", rect(0, 0, 40, 40))}));
    EXPECT_TRUE(d.terminal.cursor_shown);
    EXPECT_EQ(3 ^ 7, px()) << "the cursor inverts what the command drew";
    // Output on the character display: commands leave the LCD's cell alone.
    h.run(cat({esc("TD", {20, 2}), esc("TX"), esc("RS", rect(0, 0, 40, 40))}));
    EXPECT_FALSE(d.terminal.cursor_shown);
    EXPECT_EQ(3, px());
}
