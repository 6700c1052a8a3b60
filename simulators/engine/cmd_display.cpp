#include "simengine/cmd_display.h"

#include <algorithm>
#include <vector>

#include "simdisplay/disp_draw.h"
#include "simdisplay/disp_timer.h"
#include "simengine/sim_device.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"

DispCommand::DispCommand(SimModule& m) : d(m.display), hold(m.display.mem_lock)
{
    d.plane_sel = d.lineage->command_planes;
    d.draw_terminal = false;
    d.blink_only = false;
}

DispRect sim_read_disp_rect(SimModule& m)
{
    const SimRect r = sim_read_rect(m);
    return DispRect{r.x1, r.y1, r.x2, r.y2};
}

void cmd_display_area(SimModule& m)
{
    const uint8_t sub = m.current;
    const DispRect r = sim_read_disp_rect(m);
    const bool has_byte = sub == 'M' || sub == 'O' || sub == 'R' || sub == 'T';
    const uint8_t b = has_byte ? sim_param_byte(m) : 0;
    DispCommand c(m);
    Display& d = c.d;
    d.win = r;
    switch (sub) {
    case 'L': disp_clear_window(d); break;
    case 'S': disp_fill_window(d); break;
    case 'I': disp_invert_window(d); break;
    case 'M': disp_pattern_window(d, b); break;
    case 'O': disp_box(d, b); break;
    case 'R': disp_frame_box(d, b, DISP_MODE_SET); break;
    case 'T': disp_frame_box(d, b, DISP_MODE_REPLACE); break;
    default: break;
    }
}

void cmd_display_whole(SimModule& m)
{
    DispCommand c(m);
    Display& d = c.d;
    switch (m.current) {
    case 'L': disp_clear_display(d); break;
    case 'S': disp_fill_display(d); break;
    case 'I': disp_invert_display(d); break;
    case 'A':
    case 'E':
        d.display_on = m.current == 'E';
        m.display_link.disp_view_changed();
        break;
    case 'N':
    case 'C':
        d.show_clipboard = m.current == 'C';
        m.display_link.disp_view_changed();
        break;
    default: break;
    }
}

void cmd_display_lines(SimModule& m)
{
    const uint8_t sub = m.current;
    switch (sub) {
    case 'D': {
        SimPoint a = sim_read_point(m), b = sim_read_point(m);
        DispCommand c(m);
        disp_line(c.d, a.x, a.y, b.x, b.y);
        c.d.line_x = b.x;
        c.d.line_y = b.y;
        return;
    }
    case 'W':
    case 'P': {
        SimPoint b = sim_read_point(m);
        DispCommand c(m);
        if (sub == 'W')
            disp_line(c.d, c.d.line_x, c.d.line_y, b.x, b.y);
        else
            disp_point(c.d, b.x, b.y);
        c.d.line_x = b.x;
        c.d.line_y = b.y;
        return;
    }
    case 'R': {
        DispRect r = sim_read_disp_rect(m);
        DispCommand c(m);
        c.d.win = r;
        disp_rectangle_pen(c.d);
        return;
    }
    case 'V': {
        uint8_t b = sim_param_byte(m);
        DispCommand c(m);
        c.d.line_mode = b & 7;
        return;
    }
    case 'Z': {
        uint8_t w = sim_param_byte(m), h = sim_param_byte(m);
        DispCommand c(m);
        c.d.pen_w = uint8_t(((w - 1) & 15) + 1);
        c.d.pen_h = uint8_t(((h - 1) & 15) + 1);
        return;
    }
    default: break;
    }
}

void sim_screen_planes(SimModule& m, const DispRect& r, DispScreen& out, ScreenBits a, ScreenBits b,
                       bool blank_when_off)
{
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    const size_t plane = size_t(g.plane_bytes);
    thread_local std::vector<uint8_t> pict, blink, term;
    pict.resize(plane);
    blink.resize(plane);
    term.resize(plane);
    disp_copy_planes(d, pict, blink, term);
    bool on = true;
    if (blank_when_off) {
        DispGuard hold(d.mem_lock);
        on = d.display_on;
    }
    const size_t pixels = size_t(g.width) * size_t(g.height);
    out.width = g.width;
    out.height = g.height;
    out.a.resize(pixels);
    out.b.resize(pixels);
    const int bx1 = std::max(r.x1, 0) & ~7, bx2 = std::min(r.x2 | 7, g.last_x());
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, g.last_y()); ++y) {
        // Each byte of the planes is combined once, then spread over its 8 pixels.
        for (int x0 = bx1; x0 <= bx2; x0 += 8) {
            const size_t i = size_t(y * g.row_bytes + (x0 >> 3));
            const uint8_t va = on ? a(pict[i], blink[i], term[i]) : 0;
            const uint8_t vb = on ? b(pict[i], blink[i], term[i]) : 0;
            const size_t at = size_t(y) * size_t(g.width) + size_t(x0);
            for (int k = 0, n = std::min(8, bx2 - x0 + 1); k < n; ++k) {
                out.a[at + size_t(k)] = uint8_t((va >> (7 - k)) & 1);
                out.b[at + size_t(k)] = uint8_t((vb >> (7 - k)) & 1);
            }
        }
    }
}

bool sim_display_tick(SimModule& m)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    return timer_tick(d);
}

int sim_display_tick_due(SimModule& m)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    return timer_tick_due(d);
}
