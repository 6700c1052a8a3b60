/*
 * Feeds text and control codes to the terminal window and checks the cursor fields and the ink in
 * the terminal's own plane, f.d.term. Most cases work in a small window away from the corner, so
 * that scrolling and clearing can be told apart from the rest of the plane. Rows and columns count
 * from 1 and a cell is 8 x 8 pixels, so in that window row 1 covers y 16 to 23 and row 4 covers y
 * 40 to 47.
 */
#include <gtest/gtest.h>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/disp_draw.h"
#include "engine/display/termwin.h"

namespace {

// A terminal of 10 columns and 4 rows at (16, 16).
void small_window(Display& d)
{
    // termwin_window_turned reads d.win, so the window comes first. The cursor is turned off
    // because its solid block would add 64 pixels to the ink counts.
    d.win = DispRect{16, 16, 16 + 79, 16 + 31};
    termwin_window_turned(d, 0);
    termwin_cursor(d, 0);
}

TEST(Termwin, LineFeedOnTheLastRowScrollsAtOnce)
{
    DispFixture f;
    small_window(f.d);
    termwin_puts(f.d, "1\r\n2\r\n3\r\n4");
    EXPECT_EQ(4, f.d.terminal.row);
    termwin_putc(f.d, '\n');
    EXPECT_EQ(4, f.d.terminal.row);
    EXPECT_FALSE(f.d.terminal.pending);
    // Row 1 now shows '2', the last row is empty.
    EXPECT_GT(disp_count_set(f.d, f.d.term.data(), DispRect{16, 16, 23, 23}), 0);
    EXPECT_EQ(0, disp_count_set(f.d, f.d.term.data(), DispRect{16, 40, 95, 47}));
}

TEST(Termwin, FullLastRowWaitsAndCrLfScrollsTwice)
{
    DispFixture f;
    small_window(f.d);
    // Filling the last column of the last row does not scroll yet; it sets pending, and the next
    // character settles it. That is why the '\r' scrolls here, and the '\n', arriving on the last
    // row, scrolls again.
    termwin_puts(f.d, "\n\n\nABCDEFGHIJ");  // fills row 4 exactly
    EXPECT_TRUE(f.d.terminal.pending);
    auto before = f.d.term;
    termwin_putc(f.d, '\r');  // scrolls once
    EXPECT_NE(before, f.d.term);
    EXPECT_GT(disp_count_set(f.d, f.d.term.data(), DispRect{16, 32, 95, 39}), 0)
        << "the letters moved to row 3";
    termwin_putc(f.d, '\n');  // and once more
    EXPECT_GT(disp_count_set(f.d, f.d.term.data(), DispRect{16, 24, 95, 31}), 0) << "now on row 2";
    EXPECT_EQ(0, disp_count_set(f.d, f.d.term.data(), DispRect{16, 32, 95, 47}));
}

TEST(Termwin, WrapOffOverwritesTheLastColumnAndFormFeedClearsOnlyTheWindow)
{
    DispFixture f;
    small_window(f.d);
    f.d.terminal.wrap = false;
    termwin_puts(f.d, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(1, f.d.terminal.row);
    // Six letters are left over after the tenth, and all of them land in column 10.
    EXPECT_EQ(10, f.d.terminal.column);
    // A 6 x 6 mark outside the window, 36 pixels, shows whether the form feed clears more than its
    // own window.
    disp_plane_area(f.d, f.d.term.data(), DispRect{0, 0, 5, 5}, DISP_MODE_SET, 1);
    termwin_putc(f.d, 12);
    EXPECT_EQ(0, disp_count_set(f.d, f.d.term.data(), DispRect{16, 16, 95, 47}));
    EXPECT_EQ(36, disp_count_set(f.d, f.d.term.data(), DispRect{0, 0, 5, 5}));
    EXPECT_EQ(1, f.d.terminal.column);
}

TEST(Termwin, OffDropsTextAndCursorBlinks)
{
    DispFixture f;
    termwin_off(f.d);
    termwin_puts(f.d, "hidden");
    termwin_on(f.d);
    // Text sent while the terminal is off is lost, not held back until it is on again.
    EXPECT_EQ(0, disp_count_set(f.d, f.d.term.data(), ZOLT_FULL));
    // The cursor blinks every six ticks.
    termwin_cursor_show(f.d);
    EXPECT_TRUE(f.d.terminal.cursor_shown);
    // The first call toggles the cursor and starts the countdown; later calls do nothing until six
    // ticks have passed.
    termwin_cursor_blink(f.d);
    EXPECT_FALSE(f.d.terminal.cursor_shown);
    termwin_cursor_blink(f.d);  // countdown still running
    EXPECT_FALSE(f.d.terminal.cursor_shown);
    for (int i = 0; i < 6; ++i)
        termwin_tick(f.d);
    termwin_cursor_blink(f.d);
    EXPECT_TRUE(f.d.terminal.cursor_shown);
    EXPECT_EQ(64, disp_count_set(f.d, f.d.term.data(), DispRect{0, 0, 7, 7}));
    // Position, save and restore.
    termwin_position(f.d, 50, 3);
    // Column 50 is limited to the last one, 240 / 8 = 30.
    EXPECT_EQ(30, f.d.terminal.column);
    termwin_save(f.d);
    termwin_position(f.d, 1, 1);
    termwin_restore(f.d);
    EXPECT_EQ(30, f.d.terminal.column);
    EXPECT_EQ(3, f.d.terminal.row);
}

TEST(Termwin, TerminalScreen)
{
    DispFixture f;
    termwin_cursor(f.d, 0);
    termwin_version(f.d);
    termwin_puts(f.d, "\r\n");
    f.d.address = 0x3A;
    termwin_interface(f.d);
    termwin_puts(f.d, "\r\nScrolling window:");
    f.d.win = DispRect{8, 40, 8 + 8 * 12 - 1, 40 + 8 * 6 - 1};

    termwin_window_turned(f.d, 0);
    termwin_cursor(f.d, 0);
    for (int i = 1; i <= 5; ++i) {
        termwin_puts(f.d, "line ");
        termwin_putc(f.d, uint8_t('0' + i));
        termwin_puts(f.d, "\r\n");
    }
    termwin_puts(f.d, "wrapping text past the edge");
    EXPECT_TRUE(disp_matches_golden(f.d, "terminal"));
}

TEST(Termwin, TheCurrentWindowBecomesTheTerminalWindowKeepingItsTurn)
{
    for (int rotation : {0, 1, 2, 3}) {
        DispFixture f;
        small_window(f.d);
        f.d.win = DispRect{0, 0, 63, 63};
        termwin_window_turned(f.d, rotation);
        // Wrap is switched off so that the later check can see termwin_window turn it on again.
        f.d.terminal.wrap = false;
        termwin_puts(f.d, "AB\r\nCD");
        ASSERT_GT(disp_count_set(f.d, f.d.term.data(), DispRect{0, 0, 239, 127}), 0);

        f.d.win = DispRect{100, 20, 100 + 63, 20 + 47};
        termwin_window(f.d);
        const TerminalState& t = f.d.terminal;
        EXPECT_EQ((DispRect{100, 20, 163, 67}), t.window) << rotation;
        EXPECT_EQ(rotation, t.rotation);
        EXPECT_EQ(1, t.column) << rotation;
        EXPECT_EQ(1, t.row) << rotation;
        EXPECT_TRUE(t.wrap) << rotation;
        EXPECT_FALSE(t.pending) << rotation;
        // The old text lay at x 0 to 63, outside the new window, so a count of 0 over the whole
        // plane shows that it was wiped too.
        EXPECT_EQ(0, disp_count_set(f.d, f.d.term.data(), DispRect{0, 0, 239, 127})) << rotation;
        // The grid follows the turn: 8 x 8 cells, 8 columns by 6 rows upright, 6 by 8 turned.
        EXPECT_EQ(rotation % 2 ? 6 : 8, t.columns) << rotation;
        EXPECT_EQ(rotation % 2 ? 8 : 6, t.rows) << rotation;
    }
}

}  // namespace
