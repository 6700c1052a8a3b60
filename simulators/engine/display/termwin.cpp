/*
 * Prints bytes into a character grid on the LCD or hands them to the character display, and keeps
 * the position, overflow state and cursor that go with it. termwin_putc is the path for text: it
 * hides the cursor, settles an overflow left by earlier bytes, draws, advances the position and
 * shows the cursor again. The cursor is an inversion of the cell at the current position, so it
 * has to be hidden before the position, the window or the cell size changes. The blink runs on a
 * countdown that termwin_tick lowers and termwin_cursor_blink reloads.
 */
#include "engine/display/termwin.h"

#include <algorithm>

#include "platform/ascii.h"
#include "engine/display/disp_draw.h"
#include "engine/display/font_fh7.h"
#include "engine/display/font_text.h"
#include "engine/display/hd44780.h"
#include "engine/display/pict_image.h"

namespace {

bool on_chars(const Display& d)
{
    return d.term_output == TERM_OUT_CHARS;
}

// The terminal of the selected output (the LCD's unless the character display has it).
TerminalState& current(Display& d)
{
    return on_chars(d) ? d.chars.term : d.terminal;
}

// The plane terminal text is drawn on.
uint8_t* text_plane(Display& d)
{
    return d.term.empty() ? d.mem.data() : d.term.data();
}

int cell_w(const Display& d)
{
    return d.slots[FONT_SLOT_TERMINAL].width;
}

int cell_h(const Display& d)
{
    return d.slots[FONT_SLOT_TERMINAL].height;
}

// The LCD cell of (column, row); the whole window while the grid is empty.
DispRect cell(const Display& d)
{
    const TerminalState& t = d.terminal;
    if (t.columns == 0 || t.rows == 0)
        return t.window;
    const DispRect& w = t.window;
    const int32_t cw = cell_w(d), ch = cell_h(d), s = t.spacing, pitch = ch + s;
    int32_t x = 0, y = 0;
    switch (t.rotation & 3) {
    case 0:
        x = w.x1 + (t.column - 1) * cw;
        y = w.y1 + (t.row - 1) * pitch;
        return DispRect{x, y, x + cw - 1, y + ch - 1};
    case 1:
        x = w.x1 + (t.row - 1) * pitch;
        y = w.y2 - t.column * cw + 1;
        return DispRect{x, y, x + ch - 1, y + cw - 1};
    case 2:
        x = w.x2 - t.column * cw + 1;
        // Row 1 lies flush with the bottom edge, because adding s cancels the spacing inside the
        // pitch. With y2 = 127, ch = 8 and s = 2 it starts at 127 + 2 - 10 + 1 = 120 and ends at
        // 127.
        y = w.y2 + s - t.row * pitch + 1;
        return DispRect{x, y, x + cw - 1, y + ch - 1};
    default:
        x = w.x2 + s - t.row * pitch + 1;
        y = w.y1 + (t.column - 1) * cw;
        return DispRect{x, y, x + ch - 1, y + cw - 1};
    }
}

// Inverting twice restores the cell, so the pixels under the cursor need not be kept. The cell is
// worked out from the position at the time of the call: both calls need the same column, row and
// window.
void invert_cell(Display& d)
{
    const DispRect c = disp_clip(d, cell(d));
    disp_plane_area(d, text_plane(d), c, DISP_MODE_INVERT, DISP_SOLID);
    disp_refresh(d, c);
}

// Clears r of the LCD terminal: the terminal plane, or the background colour on a display
// without one.
void clear_area(Display& d, const DispRect& r)
{
    if (d.term.empty() && d.geo.bits == 8)
        disp_plane_area(d, d.mem.data(), r, DISP_MODE_REPLACE_INV, DISP_SOLID);
    else if (!d.term.empty())
        disp_plane_area(d, d.term.data(), r, DISP_MODE_REPLACE, DISP_EMPTY);
}

// Wipes the cursor's inversion but leaves cursor_shown and the position alone, so the cursor has
// to be hidden first.
void clear_window(Display& d)
{
    TerminalState& t = current(d);
    t.pending = false;
    if (on_chars(d)) {
        hd44780_command(d.chars, 0x01);
        return;
    }
    clear_area(d, t.window);
    disp_refresh(d, t.window);
}

void clamp_position(TerminalState& t)
{
    if (t.columns && t.column > t.columns)
        t.column = t.columns;
    if (t.rows && t.row > t.rows)
        t.row = t.rows;
}

// Called after the row has grown by one. Mode 1 goes on at the top at once, over the old text; the
// others only note the overflow in pending, so a full last line stays readable until the next
// byte.
void overflow_check(TerminalState& t)
{
    if (t.row <= t.rows)
        return;
    if (t.overflow_mode != 1)
        t.pending = true;
    t.row = t.overflow_mode == 2 ? t.rows : 1;
}

// Copies the pixels of `from` (inside the display) so that its top-left corner comes to (x, y).
void move_block(Display& d, uint8_t* plane, const DispRect& from, int32_t x, int32_t y)
{
    // The pixels go through a buffer because source and target overlap in a scroll: a direct copy
    // in this loop order would, at rotations 2 and 3, read pixels already overwritten.
    const DispRect f = disp_clip(d, from);
    if (f.empty())
        return;
    const int32_t w = f.x2 - f.x1 + 1;
    std::vector<uint8_t> px(size_t(w) * size_t(f.y2 - f.y1 + 1));
    const bool bytes = d.geo.bits == 8;
    auto at = [&](int32_t xx, int32_t yy) -> uint8_t& {
        return px[size_t((yy - f.y1) * w + (xx - f.x1))];
    };
    for (int32_t yy = f.y1; yy <= f.y2; ++yy)
        for (int32_t xx = f.x1; xx <= f.x2; ++xx)
            at(xx, yy) = bytes ? plane[yy * d.geo.row_bytes + xx]
                               : uint8_t(disp_pixel_test(d, plane, xx, yy));
    // The shift is taken from the unclipped corner, so a source cut at the display's edge still
    // lands at the right distance.
    const int32_t dx = x - from.x1, dy = y - from.y1;
    for (int32_t yy = f.y1; yy <= f.y2; ++yy)
        for (int32_t xx = f.x1; xx <= f.x2; ++xx) {
            const int32_t tx = xx + dx, ty = yy + dy;
            if (tx < 0 || ty < 0 || tx > d.geo.last_x() || ty > d.geo.last_y())
                continue;
            if (bytes)
                plane[ty * d.geo.row_bytes + tx] = at(xx, yy);
            else
                disp_pixel_set(d, plane, tx, ty, at(xx, yy));
        }
}

// Scrolls the LCD window up by one text line along the direction of its rows.
void scroll_lcd(Display& d)
{
    const TerminalState& t = d.terminal;
    const DispRect w = t.window;
    const int32_t s = t.spacing, pitch = cell_h(d) + s, dist = (t.rows - 1) * pitch;
    // With a single row nothing can move up, so the window is cleared instead.
    if (dist <= s) {
        clear_area(d, w);
        disp_refresh(d, w);
        return;
    }
    uint8_t* plane = text_plane(d);
    switch (t.rotation & 3) {
    case 0:
        // Example: cells 8 high, spacing 2 and 13 rows give pitch 10 and dist 120. The window from
        // dot 10 on moves to the top, and clearing starts at dot 118 to take in the gap above the
        // last row.
        move_block(d, plane, DispRect{w.x1, w.y1 + pitch, w.x2, w.y2}, w.x1, w.y1);
        clear_area(d, DispRect{w.x1, w.y1 + dist - s, w.x2, w.y2});
        break;
    case 1:
        move_block(d, plane, DispRect{w.x1 + pitch, w.y1, w.x2, w.y2}, w.x1, w.y1);
        clear_area(d, DispRect{w.x1 + dist - s, w.y1, w.x2, w.y2});
        break;
    case 2:
        move_block(d, plane, DispRect{w.x1, w.y1, w.x2, w.y2 - pitch}, w.x1, w.y1 + pitch);
        clear_area(d, DispRect{w.x1, w.y1, w.x2, w.y2 - dist + s});
        break;
    default:
        move_block(d, plane, DispRect{w.x1, w.y1, w.x2 - pitch, w.y2}, w.x1 + pitch, w.y1);
        clear_area(d, DispRect{w.x1, w.y1, w.x2 - dist + s, w.y2});
        break;
    }
    disp_refresh(d, w);
}

void handle_pending(Display& d)
{
    TerminalState& t = current(d);
    if (!t.pending)
        return;
    if (t.overflow_mode == 0) {
        clear_window(d);
    } else if (t.overflow_mode == 2) {
        t.pending = false;
        if (on_chars(d))
            hd44780_scroll(d.chars);
        else
            scroll_lcd(d);
    }
}

void draw_lcd_char(Display& d, uint8_t c)
{
    const TerminalState& t = d.terminal;
    const DispRect c0 = cell(d);
    if (c0.x1 < 0 || c0.y1 < 0 || c0.x1 > d.geo.last_x() || c0.y1 > d.geo.last_y())
        return;
    // font_text_char takes its place and settings from the Display, so those of the graphics
    // commands are put aside; otherwise printing text would move the current window.
    DispRect saved = d.win;
    bool saved_term = d.draw_terminal;
    uint8_t saved_sel = d.plane_sel;
    uint8_t saved_blink = d.text_blink;
    d.draw_terminal = true;
    d.plane_sel = 0;
    d.text_blink = 0;
    d.win.x1 = c0.x1;
    d.win.y1 = c0.y1;
    TextStyle style = d.styles[FONT_SLOT_TERMINAL];
    style.rotation = t.rotation & 3;
    if (font_text_char(d, c, FONT_SLOT_TERMINAL, style)) {
        // The refresh has to come before d.win is given back, while it still belongs to the
        // character.
        disp_refresh(d, d.win);
    }
    d.win = saved;
    d.draw_terminal = saved_term;
    d.plane_sel = saved_sel;
    d.text_blink = saved_blink;
}

// The position is set: on the character display its address follows.
void set_position(Display& d)
{
    TerminalState& t = current(d);
    clamp_position(t);
    if (on_chars(d))
        hd44780_goto(d.chars, t.column, t.row);
}

// cursor_shown is only reset and no cell is inverted back, so the caller must have hidden the
// cursor or clear the text afterwards.
void home(TerminalState& t)
{
    t.cursor_shown = false;
    t.column = t.row = 1;
    t.overflow_mode = 2;
    t.pending = false;
    t.wrap = true;
    t.cursor_on = true;
    t.terminal_on = true;
}

// The current window becomes the terminal's, turned by rotation; the grid follows.
void take_window(Display& d, int rotation)
{
    TerminalState& t = d.terminal;
    t.window = disp_clip(d, d.win);
    t.rotation = uint8_t(rotation & 3);
    home(t);
    if (d.lineage->terminal.window_homes_saved)
        t.saved_column = t.saved_row = 1;
    termwin_grid(d);
}

}  // namespace

// The planes are blank at power-on already: the window needs no clearing (on a display in
// colour that would paint it in whatever background the last command left).
void termwin_power_on(Display& d)
{
    d.terminal = TerminalState{};
    d.term_output = TERM_OUT_LCD;
    hd44780_power_on(d.chars);
    d.win = d.geo.full();
    take_window(d, 0);
}

void termwin_window(Display& d)
{
    termwin_window_turned(d, d.terminal.rotation);
}

void termwin_window_turned(Display& d, int rotation)
{
    take_window(d, rotation);
    const TerminalState& t = d.terminal;
    // Without a terminal plane only the window is painted; with one the whole plane is wiped, so
    // text of a former window elsewhere vanishes too.
    if (d.term.empty() && d.geo.bits == 8) {
        clear_area(d, t.window);
        disp_refresh(d, t.window);
    } else {
        std::fill(d.term.begin(), d.term.end(), uint8_t(0));
        disp_refresh(d, d.geo.full());
    }
}

// The spacing lies between rows and not after the last one, hence down + s: 128 dots with cells 8
// high and spacing 2 give 130 / 10 = 13 rows, where 128 / 10 would give 12. A quarter turn swaps
// the window's sides; a cell without size gives an empty grid, which takes no text.
void termwin_grid(Display& d)
{
    TerminalState& t = d.terminal;
    const int cw = cell_w(d), ch = cell_h(d), s = t.spacing;
    int across = t.window.x2 - t.window.x1 + 1, down = t.window.y2 - t.window.y1 + 1;
    if (t.rotation & 1)
        std::swap(across, down);
    t.columns = cw > 0 ? std::max(across, 0) / cw : 0;
    t.rows = ch > 0 ? std::max(down + s, 0) / (ch + s) : 0;
    clamp_position(t);
}

void termwin_putc(Display& d, uint8_t b)
{
    if (d.term_output == TERM_OUT_NONE)
        return;
    TerminalState& t = current(d);
    if ((!t.terminal_on && d.lineage->terminal.drops_while_off) || t.columns == 0 || t.rows == 0)
        return;
    // Hidden before anything moves: a scroll would carry the inverted cell along, and a later hide
    // would invert the cell of the new position.
    termwin_cursor_hide(d);
    if (b == 10) {
        // After a line that filled the last row the overflow is still pending. The line feed then
        // only carries it out, so the window scrolls once and not twice.
        if (!t.pending) {
            ++t.row;
            overflow_check(t);
        }
        handle_pending(d);
    } else if (b == 12) {
        clear_window(d);
        t.column = t.row = 1;
    } else if (b == 13) {
        t.column = 1;
        handle_pending(d);
    } else {
        handle_pending(d);
        if (on_chars(d))
            hd44780_data(d.chars, b);
        else
            draw_lcd_char(d, b);
        // With 30 columns, a character in column 30 leads to 31: wrap goes to column 1 of the next
        // row, while without wrap the column stays 30 and further characters are drawn over that
        // cell.
        ++t.column;
        if (t.column > t.columns) {
            if (t.wrap) {
                t.column = 1;
                ++t.row;
                overflow_check(t);
            } else {
                t.column = t.columns;
            }
        }
    }
    set_position(d);
    termwin_cursor_show(d);
}

void termwin_puts(Display& d, std::string_view text)
{
    for (char c : text)
        termwin_putc(d, uint8_t(c));
}

void termwin_put_hex(Display& d, uint8_t b)
{
    termwin_putc(d, uint8_t(ascii_hex_digit(b >> 4)));
    termwin_putc(d, uint8_t(ascii_hex_digit(b)));
}

// The character display's cursor commands (0x0D, 0x0C, 0x08) are ignored by its controller:
// only the LCD shows a cursor.
void termwin_cursor_show(Display& d)
{
    TerminalState& t = d.terminal;
    if (d.term_output != TERM_OUT_LCD || t.cursor_shown || !t.cursor_on || !t.terminal_on ||
        t.pending || t.columns == 0 || t.rows == 0)
        return;
    invert_cell(d);
    t.cursor_shown = true;
}

// Goes by cursor_shown alone, so a cursor left on the LCD is removed even after the output or the
// on flag has changed.
void termwin_cursor_hide(Display& d)
{
    TerminalState& t = d.terminal;
    if (!t.cursor_shown)
        return;
    invert_cell(d);
    t.cursor_shown = false;
}

namespace {

// A cursor that the blink inverts.
bool cursor_blinks(const Display& d)
{
    const TerminalState& t = d.terminal;
    return d.term_output == TERM_OUT_LCD && t.terminal_on && t.cursor_on && !t.pending &&
           t.columns && t.rows;
}

}  // namespace

void termwin_cursor_blink(Display& d)
{
    TerminalState& t = d.terminal;
    if (t.blink_countdown != 0 || d.term_output != TERM_OUT_LCD ||
        (!t.terminal_on && d.lineage->terminal.drops_while_off))
        return;
    if (cursor_blinks(d)) {
        invert_cell(d);
        t.cursor_shown = !t.cursor_shown;
    }
    // Reloaded even when no cursor blinks, so the countdown keeps running for one switched on
    // later.
    t.blink_countdown = TERMWIN_BLINK_TICKS;
}

// From 6, the sixth tick returns true if the cursor blinks. The countdown then rests at 0, and
// further ticks return false, until termwin_cursor_blink reloads it.
bool termwin_tick(Display& d)
{
    if (d.terminal.blink_countdown == 0)
        return false;
    return --d.terminal.blink_countdown == 0 && cursor_blinks(d);
}

int termwin_tick_due(const Display& d)
{
    return cursor_blinks(d) ? d.terminal.blink_countdown : 0;
}

void termwin_command_begin(Display& d)
{
    termwin_cursor_hide(d);
}

void termwin_command_end(Display& d)
{
    termwin_cursor_show(d);
}

void termwin_off(Display& d)
{
    termwin_cursor_hide(d);
    current(d).terminal_on = false;
    if (d.observer && !on_chars(d))
        d.observer->disp_view_changed();
}

void termwin_on(Display& d)
{
    current(d).terminal_on = true;
    if (d.observer && !on_chars(d))
        d.observer->disp_view_changed();
}

void termwin_cursor(Display& d, int n)
{
    termwin_cursor_hide(d);
    current(d).cursor_on = (n & 1) != 0;
}

void termwin_position(Display& d, int column, int row)
{
    TerminalState& t = current(d);
    termwin_cursor_hide(d);
    t.column = column;
    t.row = row;
    // Where the lineage keeps pending, the next character still scrolls or clears first, although
    // the position was set anew.
    if (d.lineage->terminal.position_clears_pending)
        t.pending = false;
    set_position(d);
}

void termwin_save(Display& d)
{
    TerminalState& t = current(d);
    t.saved_column = t.column;
    t.saved_row = t.row;
    t.saved_pending = t.pending;
}

void termwin_restore(Display& d)
{
    TerminalState& t = current(d);
    termwin_cursor_hide(d);
    t.column = t.saved_column;
    t.row = t.saved_row;
    if (d.lineage->terminal.position_clears_pending)
        t.pending = t.saved_pending;
    set_position(d);
}

void termwin_overflow_mode(Display& d, int n)
{
    TerminalState& t = current(d);
    t.overflow_mode = uint8_t(n & 3);
    if (t.overflow_mode == 2 && t.rows == 1)
        t.overflow_mode = 0;
    // overflow_check chose the row by the mode valid then, so a pending overflow is moved to the
    // row of the new mode: going from 0 to 2 with 13 rows takes it from row 1 to row 13.
    if (t.pending) {
        t.column = 1;
        t.row = t.overflow_mode == 2 ? t.rows : 1;
        set_position(d);
    }
}

void termwin_wrap(Display& d, int n)
{
    current(d).wrap = (n & 1) != 0;
}

void termwin_version(Display& d)
{
    termwin_puts(d, d.version_text);
}

void termwin_interface(Display& d)
{
    termwin_puts(d, "interface: RS232, ADR: $");
    termwin_put_hex(d, d.address);
}

void termwin_output(Display& d, TermOutput out)
{
    // A character display not yet defined has 0 columns; the command is then ignored and the
    // output stays where it was.
    if (out == TERM_OUT_CHARS && d.chars.term.columns == 0)
        return;
    d.term_output = out;
}
