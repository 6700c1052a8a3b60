/*
 * Carries out display commands whose leading arguments are already parsed. Where the number of
 * further parameters depends on an earlier byte, the handler reads them from the input itself, and
 * does so before taking the display lock. Drawing is then done under that lock by the device's
 * functions, while simple settings are stored directly in the device or display state for later
 * commands. Lines and points share a remembered position, from which the next connected line
 * starts.
 */
#include "engine/display/lom436/lom436_cmds.h"

#include <algorithm>

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/cmd_table.h"
#include "engine/macro_engine.h"
#include "engine/sim_ports.h"
#include "engine/sim_reader.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

// Picture n of the memory image: 16-bit pointer at 48 + 2n, 0xFFFF = none.
constexpr uint32_t PICTURE_DIRECTORY = 48;

bool valid_mode(int mode)
{
    return mode >= DISP_MODE_SET && mode <= DISP_MODE_REPLACE_INV;
}

// Wraps into 1..8 instead of clamping: 9 becomes 1 and 0 becomes 8.
int zoom(int z)
{
    return ((z - 1) & 7) + 1;
}

// A picture's dots in the member's byte order (as the compiler stores them).
void draw_picture(SimModule& m, int x, int y, int w, int h, const std::vector<uint8_t>& dots)
{
    // Unpacking needs no display memory, so it is done before the lock is taken. The lock is taken
    // here, and callers do not hold it.
    const std::vector<uint8_t> rows = lom436_unpack(lom436_state(m).member->byte_order, dots, w, h);
    std::lock_guard hold(m.display.mem_lock);
    lom436_bits(m.display, x, y, rows.data(), (w + 7) / 8, w, h, 1, 1, DISP_MODE_REPLACE,
                LOM436_NO_PATTERN);
}

}  // namespace

// 'B' n: n below 64 sets bar n to the value that follows; 'B' 'L' (or 'O', 'R', 'U') defines
// a bar with the parameters that follow the direction.
void lom436_cmd_bar(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    Display& d = m.display;
    // Only bit 6 is tested, so 128..191 also set a value. The value byte is read before locking.
    if (!(n & 0x40)) {
        const uint8_t v = sim_param_byte(m);
        std::lock_guard hold(d.mem_lock);
        bar_set_value(d, bar_index(d, n), v);
        return;
    }
    // Clearing bit 5 folds lower case to upper: 'l' (0x6C) becomes 'L' (0x4C).
    const uint8_t letter = uint8_t(n >= 'a' && n <= 'z' ? n & ~0x20 : n);
    if (letter != 'L' && letter != 'O' && letter != 'R' && letter != 'U')
        return;
    CmdArgs bar;
    cmd_read_args(m, "brbbb", bar);
    std::lock_guard hold(d.mem_lock);
    // bar_define gets no rectangle as an argument; the window carries it, so both steps stay under
    // one lock.
    d.win = bar.rect(1);
    bar_define(d, letter, bar_index(d, bar.byte(0)), bar.byte(2), bar.byte(3), 0, bar.byte(4));
}

void lom436_cmd_clip(SimModule& m, const CmdArgs& a)
{
    Display& d = m.display;
    std::lock_guard hold(d.mem_lock);
    switch (a.sub) {
    case 'B': lom436_clip_save(d, d.geo.full()); break;
    case 'S': lom436_clip_save(d, a.rect(0)); break;
    case 'R': lom436_clip_restore_home(d); break;
    case 'K': lom436_clip_restore(d, a.point(0).x, a.point(0).y); break;
    default: break;
    }
}

void lom436_cmd_user_char(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    // As many bytes as the text font has per character, so the input stays in step.
    std::vector<uint8_t> bytes(lom436_state(m).fonts[LOM436_FONT_TEXT].bytes);
    for (uint8_t& b : bytes)
        b = sim_param_byte(m);
    lom436_user_char(m, n, bytes);
}

// 'F' 'T' t: the terminal font; 'F' n zx zy: the text font and its zoom.
void lom436_cmd_font(SimModule& m, const CmdArgs& a)
{
    const uint8_t n = a.byte(0);
    // The letter takes the place of a font number, so 84, the code of 'T', cannot select a text
    // font. It also decides whether one or two bytes follow.
    if (n == 'T') {
        const uint8_t t = sim_param_byte(m);
        std::lock_guard hold(m.display.mem_lock);
        lom436_font_select(m, t, LOM436_FONT_TERMINAL);
        return;
    }
    // Separate declarators are evaluated in order, so the first byte is surely the horizontal
    // zoom. As arguments of one call the two reads could happen in either order.
    const uint8_t zx = sim_param_byte(m), zy = sim_param_byte(m);
    std::lock_guard hold(m.display.mem_lock);
    lom436_font_select(m, n, LOM436_FONT_TEXT);
    Lom436Style& st = lom436_state(m).styles[LOM436_FONT_TEXT];
    st.zoom_x = uint8_t(zoom(zx));
    st.zoom_y = uint8_t(zoom(zy));
}

namespace {

// A line in the drawing link mode; its end is where 'W' goes on.
void line_and_remember(SimModule& m, int x1, int y1, const SimPoint& to)
{
    Display& d = m.display;
    std::lock_guard hold(d.mem_lock);
    lom436_line(d, x1, y1, to.x, to.y, d.line_mode);
    d.line_x = to.x;
    d.line_y = to.y;
}

}  // namespace

void lom436_cmd_line(SimModule& m, const CmdArgs& a)
{
    line_and_remember(m, a.point(0).x, a.point(0).y, a.point(1));
}

void lom436_cmd_line_to(SimModule& m, const CmdArgs& a)
{
    line_and_remember(m, m.display.line_x, m.display.line_y, a.point(0));
}

void lom436_cmd_point(SimModule& m, const CmdArgs& a)
{
    const SimPoint p = a.point(0);
    Display& d = m.display;
    std::lock_guard hold(d.mem_lock);
    lom436_point(d, p.x, p.y, d.line_mode);
    // A point also moves the remembered position, so a following 'W' line starts from it.
    d.line_x = p.x;
    d.line_y = p.y;
}

void lom436_cmd_line_mode(SimModule& m, const CmdArgs& a)
{
    // Only the low three bits count. A value outside the valid modes leaves the current mode as it
    // is.
    const int mode = a.byte(0) & 7;
    if (valid_mode(mode))
        m.display.line_mode = uint8_t(mode);
}

void lom436_cmd_hardcopy(SimModule& m, const CmdArgs& a)
{
    std::vector<uint8_t> reply;
    {
        // The lock covers only the capture; the reply is sent after it is released, so output does
        // not hold up drawing.
        std::lock_guard hold(m.display.mem_lock);
        reply = lom436_hardcopy(m.display, a.rect(0), lom436_state(m).member->byte_order);
    }
    sim_reply_bytes(m, reply);
}

void lom436_cmd_beep(SimModule& m, const CmdArgs& a)
{
    sim_beep(m, a.byte(0));
}

void lom436_cmd_text_mode(SimModule& m, const CmdArgs& args)
{
    const uint8_t a = args.byte(0), b = args.byte(1);
    Lom436Style& st = lom436_state(m).styles[LOM436_FONT_TEXT];
    // Unlike the line mode, the whole byte must be a valid mode here. The pattern is set even when
    // the mode is refused.
    if (valid_mode(a))
        st.mode = a;
    st.pattern = uint8_t(b & 7);
}

void lom436_cmd_menu(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    Lom436Menu& menu = lom436_state(m).menu;
    std::lock_guard hold(m.display.mem_lock);
    if (sub == 'H' || sub == 'V') {
        const SimPoint p = a.point(0);
        lom436_menu_open(m, sub == 'V', p.x, p.y, a.text(LOM436_STRING_MAX), a.byte(2));
        return;
    }
    const uint8_t b = a.byte(0);
    // Copied before any close, so the reply and the macro number do not depend on what closing
    // leaves in the menu.
    const int selected = menu.selected;
    switch (sub) {
    case 'N': lom436_menu_select(m, selected == 0 ? 1 : selected + 1); break;
    case 'P': lom436_menu_select(m, selected - 1); break;
    case 'I': lom436_menu_invert(m); break;
    case 'S':
        // With no open menu nothing is sent, not even a 0; an open menu without a selection
        // answers 0.
        if (menu.open) {
            lom436_menu_close(m);
            sim_reply_byte(m, uint8_t(selected));
        }
        break;
    case 'M':
        if (menu.open) {
            lom436_menu_close(m);
            // The first entry starts macro b itself: b = 10 with entry 3 selected starts macro 12.
            // The sum wraps at 256. Without a selection the menu just closes.
            if (selected > 0)
                macro_start_kind(m, MACRO_NORMAL, uint32_t((b + selected - 1) & 0xFF));
        }
        break;
    case 'A': lom436_menu_close(m); break;
    default: break;
    }
}

void lom436_cmd_position(SimModule& m, const CmdArgs& a)
{
    const uint8_t col = a.byte(0), row = a.byte(1);
    Lom436State& s = lom436_state(m);
    // Positions count from 1: 0 becomes 1 and values past the end become the last column or row.
    s.term_col = std::clamp(int(col), 1, s.term_cols);
    s.term_row = std::clamp(int(row), 1, s.term_rows);
}

void lom436_cmd_cursor(SimModule& m, const CmdArgs& a)
{
    Lom436Cursor& c = lom436_state(m).cursor;
    switch (a.sub) {
    // Goes back to the terminal's cursor with the default pattern and period, even when the
    // argument's low bit switches it off.
    case 'C':
        c.enabled = a.byte(0) & 1;
        c.terminal = true;
        c.pattern = LOM436_NO_PATTERN;
        c.period = 6;
        break;
    case 'D':
        // A rectangle replaces the terminal position as the cursor's place; pattern and period are
        // kept.
        c.rect = a.rect(0);
        c.terminal = false;
        c.enabled = true;
        break;
    case 'M': {
        const uint8_t b = a.byte(0);  // a letter, folded
        // 'I' must be tested before masking, since its code 0x49 would otherwise give pattern 1.
        c.pattern = b == 'I' ? LOM436_NO_PATTERN : uint8_t(b & 7);
        c.enabled = true;
        break;
    }
    case 'Z':
        c.period = uint8_t(a.byte(0) & 15);
        // Period 0 switches the cursor off, but a later non-zero period does not switch it on
        // again.
        if (c.period == 0)
            c.enabled = false;
        break;
    default: break;
    }
}

void lom436_cmd_area(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    const DispRect r = a.rect(0);
    // Used only by 'M' as the pattern and by 'O' and 'J' as the box's parameter.
    const uint8_t b = a.byte(1);
    Display& d = m.display;
    std::lock_guard hold(d.mem_lock);
    switch (sub) {
    case 'L': lom436_area(d, r, DISP_MODE_CLEAR, LOM436_NO_PATTERN); break;
    case 'S': lom436_area(d, r, DISP_MODE_SET, LOM436_NO_PATTERN); break;
    case 'I': lom436_area(d, r, DISP_MODE_INVERT, LOM436_NO_PATTERN); break;
    case 'M': lom436_area(d, r, DISP_MODE_SET, b); break;
    case 'O': lom436_box(d, r, b, false); break;
    case 'J': lom436_box(d, r, b, true); break;
    case 'R': lom436_rectangle(d, r, d.line_mode, false); break;
    case 'N': lom436_rectangle(d, r, d.line_mode, true); break;
    default: break;
    }
}

void lom436_cmd_keys(SimModule& m, const CmdArgs& a)
{
    Lom436Keys& k = lom436_state(m).keys;
    const uint8_t sub = a.sub;
    // The key block commands are passed on before the lock below is taken.
    if (sub == 'H' || sub == 'V') {
        lom436_key_block(m, a);
        return;
    }
    const uint8_t b = a.byte(0);
    std::lock_guard hold(m.display.mem_lock);
    switch (sub) {
    case 'A':
        // Of the low two bits, 0 releases, 1 presses with reporting, and 2 or 3 press without it.
        // The report flag is set first so that the press already finds it.
        if ((b & 3) == 0) {
            lom436_key_release(m);
        } else {
            k.report = (b & 3) == 1;
            lom436_key_press(m);
        }
        break;
    case 'P':
    case 'R': {
        // Scanning in progress is released before the assignment changes and pressed again
        // afterwards, so no key state carries over from the old assignment to the new.
        const bool was = k.scanning;
        if (was)
            lom436_key_release(m);
        lom436_keys_assign(m, sub == 'P' ? 1 : 0);
        if (was)
            lom436_key_press(m);
        break;
    }
    case 'S': k.beep = b & 1; break;
    case 'I':
        // If the setting really changes while a key is current, that key is inverted at once to
        // match. The comparison needs the old value, so the new one is stored afterwards.
        if (bool(b & 1) != k.invert && k.current > 0)
            lom436_key_invert(m, k.current);
        k.invert = b & 1;
        break;
    case 'M': lom436_key_invert(m, b); break;
    case 'W': sim_reply_byte(m, k.current); break;
    default: break;
    }
}

void lom436_cmd_picture(SimModule& m, const CmdArgs& a)
{
    const SimPoint p = a.point(0);
    if (a.sub == 'L') {
        // The picture's size and dots follow the position; all of them are read.
        const int w = sim_param_byte(m), h = sim_param_byte(m);
        // The byte count depends on the member's byte order as well as on the size, so it is
        // computed, not taken as width times height.
        std::vector<uint8_t> rows(lom436_packed_bytes(lom436_state(m).member->byte_order, w, h));
        for (uint8_t& b : rows)
            b = sim_param_byte(m);
        draw_picture(m, p.x, p.y, w, h, rows);
        return;
    }
    const int n = a.byte(1);
    const DispByteSource* src = m.display.image;
    // Picture 3 has its pointer at 48 + 6 = 54. The pointer leads to a width byte and a height
    // byte, with the dots right behind them.
    const uint32_t at = disp_src_u16(src, PICTURE_DIRECTORY + 2 * uint32_t(n));
    if (at == 0xFFFF || !disp_src_holds(src, at, 2))
        return;
    const int w = disp_src_u8(src, at), h = disp_src_u8(src, at + 1);
    std::vector<uint8_t> rows(lom436_packed_bytes(lom436_state(m).member->byte_order, w, h));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = disp_src_u8(src, at + 2 + uint32_t(i));
    draw_picture(m, p.x, p.y, w, h, rows);
}

void lom436_cmd_port(SimModule& m, const CmdArgs& a)
{
    const uint8_t b = a.byte(0);
    switch (a.sub) {
    case 'W': lom436_port_write(m, b, a.byte(1)); break;
    case 'R': sim_reply_byte(m, lom436_port_read(m, b)); break;
    case 'A': lom436_port_scanning(m, b & 1); break;
    case 'I': {
        Lom436Ports& p = lom436_state(m).ports;
        p.invert = b & 1;
        // Setting the inversion also drops the pending mark, so nothing noted under the old
        // setting is acted on under the new.
        p.pending = false;
        break;
    }
    case 'M': lom436_line_directions(m, b); break;
    case 'L': lom436_backlight(m, b); break;
    default: break;
    }
}

void lom436_cmd_string(SimModule& m, const CmdArgs& a)
{
    std::lock_guard hold(m.display.mem_lock);
    // The sub-command letter is passed on unchanged, so one handler serves all string variants.
    lom436_string(m, a.point(0).x, a.point(0).y, a.sub, a.text(LOM436_STRING_MAX));
}
