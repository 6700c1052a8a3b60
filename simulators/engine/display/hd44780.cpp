/*
 * Models the controller as an array of data bytes and one address that reads and writes share and
 * move. The terminal's positioning and scrolling go through the same command, read and write
 * functions as outside bytes do, so they move that address too. Each change of the data raises a
 * counter. The display must be defined before positions are used, since row addresses depend on
 * its column count.
 */
#include "engine/display/hd44780.h"

#include <algorithm>

namespace {

constexpr int MAX_COLUMNS = 40;
constexpr int MAX_ROWS = 4;
constexpr int SECOND_LINE = 0x40;
constexpr int MAX_SCROLL_COLUMNS = 127;

void changed(Hd44780State& h)
{
    h.changes.fetch_add(1, std::memory_order_relaxed);
}

void advance(Hd44780State& h)
{
    h.address = (h.address + 1) % HD44780_BYTES;
}

}  // namespace

void hd44780_power_on(Hd44780State& h)
{
    h.term = TerminalState{};
    h.split = false;
}

void hd44780_define(Hd44780State& h, int columns, int rows)
{
    TerminalState& t = h.term;
    h.split = columns == 'X' || columns == 0x88;
    t.columns = h.split ? HD44780_SPLIT_COLUMNS : std::min(columns, MAX_COLUMNS);
    t.rows = std::min(rows, MAX_ROWS);
    t.column = t.row = 1;
    t.overflow_mode = t.rows < 2 ? 0 : 2;
    t.pending = false;
    t.wrap = true;
    t.cursor_on = true;
    t.terminal_on = true;
    t.cursor_shown = false;
    // Of these four commands only the last has an effect in this model: it fills the data with
    // spaces and homes the address.
    hd44780_command(h, t.rows >= 2 || h.split ? 0x38 : 0x30);
    hd44780_command(h, 0x0C);
    hd44780_command(h, 0x06);
    hd44780_command(h, 0x01);
}

void hd44780_command(Hd44780State& h, uint8_t b)
{
    if (b == 0x01) {
        h.data.fill(' ');
        h.address = 0;
        changed(h);
    } else if (b == 0x02 || b == 0x03) {
        h.address = 0;
    } else if (b >= 0x80) {
        h.address = b & 0x7F;
    } else if (b >= 0x40) {
        h.address = HD44780_CG;
    }
}

void hd44780_data(Hd44780State& h, uint8_t b)
{
    if (h.address == HD44780_CG)
        return;
    h.data[size_t(h.address)] = b;
    advance(h);
    changed(h);
}

uint8_t hd44780_read(Hd44780State& h)
{
    if (h.address == HD44780_CG)
        return 0;
    const uint8_t b = h.data[size_t(h.address)];
    advance(h);
    return b;
}

void hd44780_goto(Hd44780State& h, int column, int row)
{
    int a = column - 1;
    if (row == 2 || row == 4)
        a = column + SECOND_LINE - 1;
    // Rows 3 and 4 continue rows 1 and 2 in memory: with 20 columns they start at 20 and 84.
    if (row == 3 || row == 4)
        a += h.term.columns;
    if (h.split && row == 1 && column >= 9 && column <= HD44780_SPLIT_COLUMNS)
        a = column + SECOND_LINE - 9;
    hd44780_command(h, uint8_t((0x80 + a) & 0xFF));
}

void hd44780_scroll(Hd44780State& h)
{
    TerminalState& t = h.term;
    const int n = std::min(t.columns, MAX_SCROLL_COLUMNS);
    std::array<uint8_t, MAX_SCROLL_COLUMNS> line{};
    // Going from the top down reads each row before it is overwritten. A row is buffered whole
    // because reading and writing share one address.
    for (int row = 2; row <= t.rows; ++row) {
        hd44780_goto(h, 1, row);
        for (int i = 0; i < n; ++i)
            line[size_t(i)] = hd44780_read(h);
        hd44780_goto(h, 1, row - 1);
        for (int i = 0; i < n; ++i)
            hd44780_data(h, line[size_t(i)]);
    }
    hd44780_goto(h, 1, t.rows);
    for (int i = 0; i < n; ++i)
        hd44780_data(h, ' ');
    hd44780_goto(h, t.column, t.row);
}

std::array<std::string, HD44780_LINES> hd44780_lines(const Hd44780State& h)
{
    constexpr int STARTS[HD44780_LINES] = {0, 64, 20, 84};
    std::array<std::string, HD44780_LINES> out;
    for (int i = 0; i < HD44780_LINES; ++i)
        for (int k = 0; k < HD44780_LINE_CHARS; ++k) {
            const uint8_t c = h.data[size_t(STARTS[i] + k)];
            // A 0 byte ends only this line; the next is still read.
            if (c == 0)
                break;
            out[size_t(i)].push_back(char(c));
        }
    return out;
}
