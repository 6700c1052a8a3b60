/*
 * Sets up the family's state, puts plain bytes on the terminal, blinks the cursor and hands the
 * plane to the view. lom436_init creates the state that the other hooks reach through
 * lom436_state, so it has to run first. The cursor is driven from two sides: the tick counts its
 * time down, and a fetch wait that finds the count at 0 flips the phase and draws. Commands and
 * plain characters hide it first, so that they draw on the true pixels and not on the cursor's.
 */
#include "engine/display/lom436/lom436_device.h"

#include <algorithm>
#include <cstring>

#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/pict_import.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"

namespace {

// 8 patterns of 8 x 4, rows top to bottom; 255 stands for every pixel.
constexpr uint8_t PATTERNS[8][4] = {
    {0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, {0x88, 0x22, 0x88, 0x22},
    {0xAA, 0x55, 0xAA, 0x55}, {0x77, 0xDD, 0x77, 0xDD}, {0x44, 0x88, 0x11, 0x22},
    {0x44, 0x22, 0x11, 0x88}, {0x44, 0xAA, 0x11, 0xAA},
};

// Pictures dropped on the display: the bytes read at most.
constexpr size_t PICTURE_FILE_LIMIT = 4000;

// The cursor cell: the terminal's, or the fixed rectangle.
DispRect cursor_cell(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    return disp_clip(m.display, s.cursor.terminal ? lom436_terminal_cell(m) : s.cursor.rect);
}

// The members without cursor drawing ('QM') always invert.
bool cursor_inverts(SimModule& m)
{
    const Lom436Cursor& c = lom436_state(m).cursor;
    return c.pattern == LOM436_NO_PATTERN || std::strstr(m.model.absent_subs, "QM") != nullptr;
}

// Shows (phase 1) or hides (phase 0) the cursor; the display's lock is held.
void cursor_draw(SimModule& m)
{
    Lom436Cursor& c = lom436_state(m).cursor;
    Display& d = m.display;
    // The cell is fixed when the cursor is shown. Hiding uses the kept cell, so it undoes the same
    // pixels even if the cursor's place has changed since.
    if (c.phase)
        c.drawn = cursor_cell(m);
    if (c.drawn.empty())
        return;
    // Inverting twice gives the old pixels back, so one call serves both showing and hiding.
    if (cursor_inverts(m)) {
        lom436_area(d, c.drawn, DISP_MODE_INVERT, LOM436_NO_PATTERN);
    } else if (c.phase) {
        // The pattern overwrites the cell, so its pixels go to clipboard buffer 0 first and hiding
        // puts them back.
        lom436_clip_save(d, c.drawn);
        lom436_area(d, c.drawn, DISP_MODE_REPLACE, c.pattern);
    } else {
        lom436_clip_restore(d, c.drawn.x1, c.drawn.y1);
    }
}

}  // namespace

// Each pattern is four bytes, one per row, so pattern n starts at byte 4 * n. The bar count given
// here is replaced in lom436_init by the member's own.
const DispLineage DISP_LINEAGE_LOM436 = {
    .blink_plane = false,
    .text_plane = false,
    .command_planes = 0,
    .patterns = {.rows = &PATTERNS[0][0],
                 .count = 8,
                 .width = 8,
                 .height = 4,
                 .solid_number = LOM436_NO_PATTERN},
    .fonts = {},
    .bar_count = 16,
    .bar_define_draws = false,
    .touch_areas = 1,
    .menu_slots = 1,
    .show_clip_buffer = 0,
    .font_rules = {},
    .touch = {},
    .terminal = {},
};

void lom436_init(SimModule& m)
{
    auto state = std::make_unique<Lom436State>();
    state->member = &lom436_member(m.model.id);
    state->user_chars.assign(m.model.user_char_bytes, 0);
    m.device_state = std::move(state);
    sim_display_init(m, DISP_LINEAGE_LOM436);
    // The member's number of bars (bar numbers are masked with it).
    m.display.bars.assign(size_t(m.model.bar_mask) + 1, BarRecord{});
}

void lom436_power_on(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    {
        std::lock_guard hold(m.display.mem_lock);
        disp_power_on(m.display);
        s.cursor.enabled = false;
        s.cursor.phase = 0;
        s.cursor.countdown = 0;
        s.cursor.pattern = LOM436_NO_PATTERN;
        s.cursor.period = 6;
        s.menu = Lom436Menu{};
        lom436_text_power_on(m);
    }
    lom436_ports_power_on(m);
    lom436_keys_power_on(m);
}

// CR changes only the column and LF only the row, so a new line takes both. A character in the
// last column moves on at once: with 20 columns, the 20th leaves the position at column 1 of the
// next row.
void lom436_plain_char(SimModule& m, uint8_t byte)
{
    m.observer->on_plain_char(byte);
    Lom436State& s = lom436_state(m);
    std::lock_guard hold(m.display.mem_lock);
    lom436_cursor_hide(m);
    switch (byte) {
    case 0x0D: s.term_col = 1; break;
    case 0x0A: ++s.term_row; break;
    case 0x0C:
        disp_clear_display(m.display);
        s.term_col = s.term_row = 1;
        break;
    default: {
        const DispRect cell = lom436_terminal_cell(m);
        lom436_char(m, byte, cell.x1, cell.y1, LOM436_FONT_TERMINAL);
        if (++s.term_col > s.term_cols) {
            s.term_col = 1;
            ++s.term_row;
        }
        break;
    }
    }
    // LF and the automatic wrap both end here. Below the last row the terminal goes on at the top,
    // without scrolling or clearing.
    if (s.term_row > s.term_rows)
        s.term_row = 1;
}

void lom436_idle(SimModule& m)
{
    lom436_port_scan(m);
    lom436_keys_scan(m);
}

// The caller holds the display's lock. With the phase already 0 nothing is drawn, so repeated
// calls do no harm.
void lom436_cursor_hide(SimModule& m)
{
    Lom436Cursor& c = lom436_state(m).cursor;
    if (c.phase) {
        c.phase = 0;
        cursor_draw(m);
    }
}

// Takes the lock itself, so the caller must not hold it. With a period of 6 the phase flips, six
// ticks bring the count to 0, and the next wait flips it back.
void lom436_fetch_wait(SimModule& m)
{
    Lom436Cursor& c = lom436_state(m).cursor;
    if (!c.enabled || c.countdown > 0)
        return;
    c.countdown = c.period;
    c.phase ^= 1;
    std::lock_guard hold(m.display.mem_lock);
    cursor_draw(m);
}

void lom436_before_command(SimModule& m)
{
    std::lock_guard hold(m.display.mem_lock);
    lom436_cursor_hide(m);
}

// A count of 0 lets the next fetch wait flip the phase at once, without waiting out the old
// period.
void lom436_after_command(SimModule& m)
{
    lom436_state(m).cursor.countdown = 0;
}

void lom436_program_prepare(SimModule& m)
{
    lom436_port_scanning(m, false);
}

bool lom436_tick(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    int c = s.cursor.countdown.load();
    // A failed exchange reloads c, so a count stored by another thread meanwhile is not lost, and
    // 0 is never passed. Afterwards c holds the value before the step: only the tick from 1 to 0
    // returns true.
    while (c > 0 && !s.cursor.countdown.compare_exchange_weak(c, c - 1)) {
    }
    lom436_backlight_tick(m);
    return c == 1 && s.cursor.enabled;
}

int lom436_tick_due(SimModule& m)
{
    const Lom436State& s = lom436_state(m);
    const int cursor = s.cursor.enabled ? s.cursor.countdown.load() : 0;
    return timer_sooner(cursor, s.backlight_countdown.load());
}

void lom436_pointer(SimModule& m, bool pressed, int x, int y)
{
    // lom436_key_at finds a key for every position, so a lifted pointer has to be passed as key 0
    // here.
    lom436_key_finger(m, pressed ? lom436_key_at(lom436_state(m).member->grid, x, y) : 0);
}

bool lom436_pointer_hand(SimModule& m, int x, int y)
{
    const Lom436State& s = lom436_state(m);
    return lom436_key_code(m, lom436_key_at(s.member->grid, x, y)) != 0;
}

void lom436_screen(SimModule& m, const DispRect& r, DispScreen& out)
{
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    // Drawing goes on in the display memory while the loop below works on this copy. One buffer
    // per thread keeps its storage between calls.
    thread_local std::vector<uint8_t> plane;
    plane.resize(size_t(g.plane_bytes));
    disp_copy_planes(d, plane, {}, {});
    out.width = g.width;
    out.height = g.height;
    const size_t pixels = size_t(g.width) * size_t(g.height);
    out.a.resize(pixels);
    out.b.resize(pixels);
    // Columns are widened to whole bytes: 13..18 becomes 8..23. Pixels outside the range keep what
    // out held before.
    const int bx1 = std::max(r.x1, 0) & ~7, bx2 = std::min(r.x2 | 7, g.last_x());
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, g.last_y()); ++y) {
        for (int x = bx1; x <= bx2; ++x) {
            const size_t at = size_t(y) * size_t(g.width) + size_t(x);
            // Both pictures get the same dot, as the family has no blink plane. Pixel 10 of a row
            // is bit 5 of its second byte.
            out.a[at] = out.b[at] =
                (plane[size_t(y * g.row_bytes + (x >> 3))] >> (7 - (x & 7))) & 1;
        }
    }
}

bool lom436_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                           std::vector<uint8_t>& command, std::string& error)
{
    const PictImportLimits limits{
        .bytes = PICTURE_FILE_LIMIT, .width = m.model.width, .height = m.model.height};
    PictImport r = pict_import_bytes(file, x, y, limits);
    const char order = lom436_state(m).member->byte_order;
    if (r.result == PictImportResult::Command && order != 'H' && r.command.size() >= 7) {
        // ESC 'U' 'L' x y width height, then the dots in the member's byte order.
        const int w = r.command[5], h = r.command[6];
        // The packed size can differ from the rows' size, so the tail is replaced as a whole: 16 x
        // 10 dots are 20 bytes in rows but 32 in 'V' bands. The dots are packed before the resize
        // cuts off their source.
        const std::vector<uint8_t> dots =
            lom436_pack(order, std::span<const uint8_t>(r.command).subspan(7), w, h);
        r.command.resize(7);
        r.command.insert(r.command.end(), dots.begin(), dots.end());
    }
    return pict_import_deliver(std::move(r), file, command, error);
}
