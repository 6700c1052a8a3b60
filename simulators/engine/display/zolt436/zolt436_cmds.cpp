/*
 * Connects the module's firmware to the display layer. The hooks lock the display memory
 * themselves, while a group handler creates a Command and works on the display through it.
 * Handlers pick the action by sub-letter, put a rectangle or corner into the display's window
 * where the drawing function expects it there, and ignore letters they don't know. Anything that
 * may wait for input or send a reply through the module is kept outside the Command's lifetime.
 */
#include "engine/display/zolt436/zolt436_cmds.h"

#include <algorithm>

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/font_text.h"
#include "engine/display/menu_touch.h"
#include "engine/display/pict_image.h"
#include "engine/display/pict_import.h"
#include "engine/display/termwin.h"
#include "engine/display/touch_area.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/macro_engine.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"
#include "engine/sim_reader.h"
#include "engine/display/zolt436/zolt436_device.h"

namespace {

// Every display command draws on both planes; terminal output switches to its own plane.
using Command = DispCommand;

// Zoom pairs of the Zolt436-D: 1..4 each.
uint8_t zoom(uint8_t v)
{
    // Wraps instead of clamping: 1 to 4 stay as they are, 5 becomes 1, and 0 becomes 4 because -1
    // & 3 is 3.
    return uint8_t(((v - 1) & 3) + 1);
}

}  // namespace

// ---- hooks ----

void zolt436_power_on(SimModule& m)
{
    sim_ports_power_on(m, 0xFF);
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    disp_power_on(d);
    d.address = m.address;
}

void zolt436_plain_char(SimModule& m, uint8_t byte)
{
    {
        // The inner block releases the lock before the observer is called, so the observer's work
        // doesn't keep the display memory locked.
        Display& d = m.display;
        DispGuard hold(d.mem_lock);
        termwin_putc(d, byte);
    }
    // The observer still hears the text (logs, tests that read what the module printed).
    m.observer->on_plain_char(byte);
}

void zolt436_idle(SimModule& m)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    // There is no Command here to select the planes, and terminal output may have left its own
    // plane selected. Both settings must be made before touch handling draws.
    d.plane_sel = 1;
    d.draw_terminal = false;
    touch_process_sample(d);
    termwin_cursor_blink(d);
}

bool zolt436_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                            std::vector<uint8_t>& command, std::string& error)
{
    // Only turns the file into command bytes; the display changes when those bytes are executed,
    // so no lock is needed.
    return pict_import_command(file, x, y, ZOLT436_PICT_IMPORT, command, error);
}

// ---- groups ----

void disp_cmd_bar(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    const uint8_t n = a.byte(0);
    Command c(m);
    const int i = bar_index(c.d, n);
    switch (sub) {
    case 'L':
    case 'O':
    case 'R':
    case 'U':
        // The indices count parameters, not bytes: the rectangle is parameter 1 as a whole, and
        // the byte after it is parameter 2.
        c.d.win = a.rect(1);
        bar_define(c.d, sub, i, a.byte(2), a.byte(3), a.byte(4), a.byte(5));
        break;
    case 'A': bar_set_value(c.d, i, a.byte(1)); break;
    case 'D': bar_delete(c.d, i, a.byte(1) & 1); break;
    case 'S': {
        // Answers with the number as it was received, not with the index i. The value is cut to
        // one byte.
        uint8_t data[2] = {n, uint8_t(bar_value(c.d, i))};
        disp_reply(c.d, 'B', data);
        break;
    }
    case 'Z': bar_draw(c.d, i); break;
    default: break;
    }
}

void disp_cmd_clip(SimModule& m, const CmdArgs& a)
{
    Command c(m);
    Display& d = c.d;
    switch (a.sub) {
    case 'B':
    case 'S':
        d.win = a.sub == 'S' ? a.rect(0) : d.geo.full();
        disp_clip_save(d, 1);
        break;
    case 'R':
        // Restores at the place the clip was taken from, while 'K' takes a new corner. Neither
        // sets x2 and y2 of the window.
        d.win.x1 = d.clip[1].x;
        d.win.y1 = d.clip[1].y;
        disp_clip_restore(d, 1);
        break;
    case 'K':
        d.win.x1 = a.point(0).x;
        d.win.y1 = a.point(0).y;
        disp_clip_restore(d, 1);
        break;
    default: break;
    }
}

void disp_cmd_blink(SimModule& m, const CmdArgs& a)
{
    Command c(m);
    switch (a.sub) {
    case 'Z': timer_blink_period(c.d, a.byte(0)); break;
    case 'I':
        c.d.win = a.rect(0);
        disp_blink_copy(c.d, 1);
        break;
    case 'L':
        c.d.win = a.rect(0);
        disp_blink_copy(c.d, 0);
        break;
    case 'M':
        c.d.win = a.rect(0);
        disp_blink_pattern(c.d, a.byte(1));
        break;
    default: break;
    }
}

void disp_cmd_terminal(SimModule& m, const CmdArgs& a)
{
    Command c(m);
    Display& d = c.d;
    // Copied on each terminal command, so the display works with the module's present address
    // rather than the one from power-on.
    d.address = m.address;
    // Pairs with termwin_command_end below. Cases must leave by break; a return would skip the end
    // call.
    termwin_command_begin(d);
    switch (a.sub) {
    case 'E': termwin_on(d); break;
    case 'A': termwin_off(d); break;
    case 'C': termwin_cursor(d, a.byte(0)); break;
    case 'P': termwin_position(d, a.byte(0), a.byte(1)); break;
    case 'S': termwin_save(d); break;
    case 'R': termwin_restore(d); break;
    case 'V': termwin_version(d); break;
    case 'Q': termwin_interface(d); break;
    default: break;
    }
    termwin_command_end(d);
}

void disp_cmd_picture(SimModule& m, const CmdArgs& a)
{
    const SimPoint p = a.point(0);
    if (a.sub == 'L') {
        // The picture's size and rows follow the position.
        const uint8_t w = sim_param_byte(m), h = sim_param_byte(m);
        // Each row is rounded up to whole bytes: a picture 10 wide and 3 high takes 2 * 3 = 6
        // bytes. They are read before the Command exists, because reading may wait for input.
        std::vector<uint8_t> rows(size_t((w + 7) / 8) * h);
        for (uint8_t& r : rows)
            r = sim_param_byte(m);
        Command c(m);
        pict_draw_bytes(c.d, p.x, p.y, w, h, rows);
        return;
    }
    if (a.sub == 'H') {
        std::vector<uint8_t> reply;
        {
            Command c(m);
            // The Command ends with this block, so the reply is sent with the memory unlocked.
            reply = pict_hardcopy(c.d, a.rect(0));
        }
        sim_reply_bytes(m, reply);
        return;
    }
    Command c(m);
    const uint8_t b = a.byte(0);
    switch (a.sub) {
    case 'I': pict_draw_image(c.d, p.x, p.y, a.byte(1)); break;
    case 'C': pict_draw_clipboard(c.d, p.x, p.y, 1); break;
    case 'Z':
        c.d.pict.zoom_x = zoom(b);
        c.d.pict.zoom_y = zoom(a.byte(1));
        break;
    // Only the low two bits count, and 3 falls back to 0: 6 gives 2, 7 gives 0.
    case 'B': c.d.pict.blink = (b & 3) > 2 ? 0 : b & 3; break;
    case 'V': c.d.pict.mode = b & 7; break;
    case 'W': c.d.pict.rotation = b & 1; break;
    default: break;
    }
}

void disp_cmd_port(SimModule& m, const CmdArgs& a)
{
    const uint8_t b = a.byte(0);
    switch (a.sub) {
    case 'W': sim_port_write_bits(m, b, a.byte(1)); break;
    case 'S': {
        // Only the beep goes through the display; the other sub-letters act on the module and take
        // no lock here.
        Command c(m);
        disp_beep(c.d, b);
        break;
    }
    case 'L': sim_backlight_switch(m, b); break;
    case 'H': sim_backlight_brightness(m, b); break;
    default: break;
    }
}

void disp_cmd_string(SimModule& m, const CmdArgs& a)
{
    Command c(m);
    // The shared handler goes first; of what it declines, only 'B' is handled here.
    if (cmd_display_string(c.d, a, 3, 1) || a.sub != 'B')
        return;
    const uint8_t b = a.byte(0);
    c.d.styles[FONT_SLOT_STRING].blink = (b & 3) > 2 ? 0 : b & 3;
}
