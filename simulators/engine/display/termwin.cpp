#include "simdisplay/termwin.h"

#include <algorithm>

#include "simdisplay/disp_draw.h"
#include "simdisplay/font_text.h"

namespace {

constexpr int CELL_W = 8;
constexpr int CELL_H = 8;
constexpr int SPACING = 0;

DispRect cell(const TerminalState& t)
{
    if (t.columns == 0 || t.rows == 0)
        return t.window;
    int32_t x = t.window.x1 + (t.column - 1) * CELL_W;
    int32_t y = t.window.y1 + (t.row - 1) * (CELL_H + SPACING);
    return DispRect{x, y, x + CELL_W - 1, y + CELL_H - 1};
}

void invert_cell(Display& d)
{
    DispRect c = disp_clip(d, cell(d.terminal));
    disp_plane_area(d, d.term.empty() ? nullptr : d.term.data(), c, DISP_MODE_INVERT, DISP_SOLID);
    disp_refresh(d, c);
}

void clear_window(Display& d)
{
    TerminalState& t = d.terminal;
    t.pending = false;
    disp_plane_area(d, d.term.empty() ? nullptr : d.term.data(), t.window, DISP_MODE_REPLACE,
                    DISP_EMPTY);
    disp_refresh(d, t.window);
}

void clamp_position(TerminalState& t)
{
    if (t.columns && t.column > t.columns)
        t.column = t.columns;
    if (t.rows && t.row > t.rows)
        t.row = t.rows;
}

void overflow_check(TerminalState& t)
{
    if (t.row <= t.rows)
        return;
    if (t.overflow_mode != 1)
        t.pending = true;
    t.row = t.overflow_mode == 2 ? t.rows : 1;
}

void scroll(Display& d)
{
    TerminalState& t = d.terminal;
    const DispRect w = t.window;
    int32_t dist = (t.rows - 1) * (CELL_H + SPACING);
    if (dist > SPACING) {
        // Lines 2.. move up by one line pitch; the rest below the new last-but-one line is cleared.
        DispRect saved = d.win;
        bool saved_term = d.draw_terminal;
        d.draw_terminal = true;
        d.win = DispRect{w.x1, w.y1 + CELL_H + SPACING, w.x2, w.y2};
        disp_copy_area(d, w.x1, w.y1);
        d.draw_terminal = saved_term;
        d.win = saved;
        DispRect rest{w.x1, w.y1 + dist - SPACING, w.x2, w.y2};
        disp_plane_area(d, d.term.empty() ? nullptr : d.term.data(), rest, DISP_MODE_REPLACE,
                        DISP_EMPTY);
        disp_refresh(d, w);
    } else {
        clear_window(d);
    }
}

void handle_pending(Display& d)
{
    TerminalState& t = d.terminal;
    if (!t.pending)
        return;
    if (t.overflow_mode == 0) {
        clear_window(d);
    } else if (t.overflow_mode == 2) {
        t.pending = false;
        scroll(d);
    }
}

void draw_char(Display& d, uint8_t c)
{
    TerminalState& t = d.terminal;
    DispRect saved = d.win;
    bool saved_term = d.draw_terminal;
    uint8_t saved_sel = d.plane_sel;
    uint8_t saved_blink = d.text_blink;
    d.draw_terminal = true;
    d.plane_sel = 0;
    d.text_blink = 0;
    DispRect c0 = cell(t);
    d.win.x1 = c0.x1;
    d.win.y1 = c0.y1;
    if (c0.x1 >= 0 && c0.y1 >= 0 && c0.x1 <= d.geo.last_x() && c0.y1 <= d.geo.last_y() &&
        font_text_char(d, c, FONT_SLOT_TERMINAL, d.styles[FONT_SLOT_TERMINAL]))
        disp_refresh(d, d.win);
    d.win = saved;
    d.draw_terminal = saved_term;
    d.plane_sel = saved_sel;
    d.text_blink = saved_blink;
}

}  // namespace

void termwin_power_on(Display& d)
{
    d.terminal = TerminalState{};
    d.win = d.geo.full();
    termwin_window(d);
}

void termwin_window(Display& d)
{
    TerminalState& t = d.terminal;
    t.window = disp_clip(d, d.win);
    t.cursor_shown = false;
    t.column = t.row = 1;
    t.overflow_mode = 2;
    t.pending = false;
    t.wrap = true;
    t.cursor_on = true;
    t.terminal_on = true;
    t.columns = (t.window.x2 - t.window.x1 + 1) / CELL_W;
    t.rows = (t.window.y2 - t.window.y1 + SPACING + 1) / (CELL_H + SPACING);
    clamp_position(t);
    std::fill(d.term.begin(), d.term.end(), uint8_t(0));
    disp_refresh(d, d.geo.full());
}

void termwin_putc(Display& d, uint8_t b)
{
    TerminalState& t = d.terminal;
    if (!t.terminal_on || t.columns == 0 || t.rows == 0)
        return;
    termwin_cursor_hide(d);
    if (b == 10) {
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
        draw_char(d, b);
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
    clamp_position(t);
    termwin_cursor_show(d);
}

void termwin_puts(Display& d, std::string_view text)
{
    for (char c : text)
        termwin_putc(d, uint8_t(c));
}

void termwin_put_hex(Display& d, uint8_t b)
{
    static const char HEX[] = "0123456789ABCDEF";
    termwin_putc(d, uint8_t(HEX[b >> 4]));
    termwin_putc(d, uint8_t(HEX[b & 15]));
}

void termwin_cursor_show(Display& d)
{
    TerminalState& t = d.terminal;
    if (t.cursor_shown || !t.cursor_on || !t.terminal_on || t.pending || t.columns == 0 ||
        t.rows == 0)
        return;
    invert_cell(d);
    t.cursor_shown = true;
}

void termwin_cursor_hide(Display& d)
{
    TerminalState& t = d.terminal;
    if (!t.cursor_shown)
        return;
    invert_cell(d);
    t.cursor_shown = false;
}

void termwin_cursor_blink(Display& d)
{
    TerminalState& t = d.terminal;
    if (t.blink_countdown != 0 || !t.terminal_on)
        return;
    if (t.cursor_on && !t.pending && t.columns && t.rows) {
        invert_cell(d);
        t.cursor_shown = !t.cursor_shown;
    }
    t.blink_countdown = TERMWIN_BLINK_TICKS;
}

void termwin_tick(Display& d)
{
    if (d.terminal.blink_countdown)
        --d.terminal.blink_countdown;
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
    d.terminal.terminal_on = false;
    if (d.observer)
        d.observer->disp_view_changed();
}

void termwin_on(Display& d)
{
    d.terminal.terminal_on = true;
    if (d.observer)
        d.observer->disp_view_changed();
}

void termwin_cursor(Display& d, int n)
{
    termwin_cursor_hide(d);
    d.terminal.cursor_on = (n & 1) != 0;
}

void termwin_position(Display& d, int column, int row)
{
    TerminalState& t = d.terminal;
    termwin_cursor_hide(d);
    t.column = column;
    t.row = row;
    t.pending = false;
    clamp_position(t);
}

void termwin_save(Display& d)
{
    TerminalState& t = d.terminal;
    t.saved_column = t.column;
    t.saved_row = t.row;
    t.saved_pending = t.pending;
}

void termwin_restore(Display& d)
{
    TerminalState& t = d.terminal;
    termwin_cursor_hide(d);
    t.column = t.saved_column;
    t.row = t.saved_row;
    t.pending = t.saved_pending;
    clamp_position(t);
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
