/*
 * Carries out the drawing, switching and text commands that the 1-bit displays share, and turns
 * the display's planes into the two pictures of the view. Most handlers create a DispCommand,
 * which locks the display and resets its drawing choices, then put the area or pen into the shared
 * Display record and call a drawing function that reads it there. The string handler relies on its
 * caller for that hold. The picture and tick functions take the same lock themselves, so they must
 * not be called while a DispCommand is alive on the thread.
 */
#include "engine/cmd_display.h"

#include <algorithm>
#include <vector>

#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/font_text.h"
#include "engine/cmd_table.h"
#include "engine/sim_device.h"
#include "engine/sim_module.h"

// The lock is taken in the initializer list, before the body writes to the display, and is kept
// until the object goes out of scope at the end of the handler.
DispCommand::DispCommand(SimModule& m) : d(m.display), hold(m.display.mem_lock)
{
    d.plane_sel = d.lineage->command_planes;
    d.draw_terminal = false;
    d.blink_only = false;
}

void cmd_display_area(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    const DispRect r = a.rect(0);
    const uint8_t b = a.byte(1);  // 0 for the sub-letters without it
    DispCommand c(m);
    Display& d = c.d;
    // The functions below get no area argument, so the window must be set before the switch; it
    // stays set after the command.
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

void cmd_display_whole(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    Display& d = c.d;
    switch (a.sub) {
    case 'L': disp_clear_display(d); break;
    case 'S': disp_fill_display(d); break;
    case 'I': disp_invert_display(d); break;
    case 'A':
    case 'E':
        d.display_on = a.sub == 'E';
        // Only a flag changed, not the planes, so the view is told explicitly. The call runs while
        // c still holds mem_lock and must not lock it again.
        m.display_link.disp_view_changed();
        break;
    case 'N':
    case 'C':
        d.show_clipboard = a.sub == 'C';
        m.display_link.disp_view_changed();
        break;
    default: break;
    }
}

void cmd_display_lines(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    Display& d = c.d;
    switch (a.sub) {
    case 'D':
    case 'W':
    case 'P': {
        // 'GD' carries two points and ends at the second; 'GW' and 'GP' carry just one, in slot 0.
        const SimPoint to = a.point(a.sub == 'D' ? 1 : 0);
        if (a.sub == 'D')
            disp_line(d, a.point(0).x, a.point(0).y, to.x, to.y);
        else if (a.sub == 'W')
            disp_line(d, d.line_x, d.line_y, to.x, to.y);
        else
            disp_point(d, to.x, to.y);
        // A point is remembered too: 'GP' 10 10 followed by 'GW' 50 20 draws from (10, 10) to (50,
        // 20).
        d.line_x = to.x;
        d.line_y = to.y;
        return;
    }
    case 'R':
        d.win = a.rect(0);
        disp_rectangle_pen(d);
        return;
    case 'V': d.line_mode = a.byte(0) & 7; return;
    case 'Z':
        // Sizes wrap into 1..16 instead of being refused: 16 stays 16, 17 gives 1, and 0 gives 16
        // because -1 AND 15 is 15.
        d.pen_w = uint8_t(((a.byte(0) - 1) & 15) + 1);
        d.pen_h = uint8_t(((a.byte(1) - 1) & 15) + 1);
        return;
    default: break;
    }
}

bool cmd_display_string(Display& d, const CmdArgs& a, int zoom_mask, int rotation_mask)
{
    TextStyle& style = d.styles[FONT_SLOT_STRING];
    const uint8_t b = a.byte(0);
    switch (a.sub) {
    case 'L':
    case 'R':
    case 'C': font_string_draw(d, a.point(0).x, a.point(0).y, a.sub, a.data); return true;
    case 'Z':
        // zoom_mask must be a power of two less 1. With 7, a zoom of 8 stays 8, 9 wraps to 1 and 0
        // gives 8.
        style.zoom_x = uint8_t(((b - 1) & zoom_mask) + 1);
        style.zoom_y = uint8_t(((a.byte(1) - 1) & zoom_mask) + 1);
        return true;
    case 'F': font_select(d, b, FONT_SLOT_STRING); return true;
    case 'Y': d.slots[FONT_SLOT_STRING].gap = b & 15; return true;
    case 'V': style.mode = b & 7; return true;
    case 'W': style.rotation = uint8_t(b & rotation_mask); return true;
    default: return false;
    }
}

namespace {

// The three planes as the view sees them (blank while the display is off), copied under the
// display's lock.
struct PlaneCopy {
    std::vector<uint8_t> pict, blink, term;
};

PlaneCopy& copy_planes(Display& d)
{
    // One buffer per thread saves allocating at each call. The returned reference shows new
    // contents after the next call on the same thread, so finish with one copy before taking
    // another.
    thread_local PlaneCopy c;
    const size_t plane = size_t(d.geo.plane_bytes);
    c.pict.resize(plane);
    c.blink.resize(plane);
    c.term.resize(plane);
    disp_copy_planes(d, c.pict, c.blink, c.term);
    return c;
}

// Whether pictures A and B, as a and b make them from the planes, differ in a pixel (the
// blink phase shows).
bool planes_differ(SimModule& m, ScreenBits a, ScreenBits b)
{
    const PlaneCopy& c = copy_planes(m.display);
    for (size_t i = 0; i < c.pict.size(); ++i)
        if (a(c.pict[i], c.blink[i], c.term[i]) != b(c.pict[i], c.blink[i], c.term[i]))
            return true;
    return false;
}

}  // namespace

void sim_screen_planes(SimModule& m, const DispRect& r, DispScreen& out, ScreenBits a, ScreenBits b,
                       bool blank_when_off)
{
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    const PlaneCopy& c = copy_planes(d);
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
    // Columns widen to whole bytes: 13..20 becomes 8..23. The right end is then cut to the last
    // column, and an area wholly outside leaves the loops empty.
    const int bx1 = std::max(r.x1, 0) & ~7, bx2 = std::min(r.x2 | 7, g.last_x());
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, g.last_y()); ++y) {
        // Each byte of the planes is combined once, then spread over its 8 pixels.
        for (int x0 = bx1; x0 <= bx2; x0 += 8) {
            const size_t i = size_t(y * g.row_bytes + (x0 >> 3));
            const uint8_t va = on ? a(c.pict[i], c.blink[i], c.term[i]) : 0;
            const uint8_t vb = on ? b(c.pict[i], c.blink[i], c.term[i]) : 0;
            const size_t at = size_t(y) * size_t(g.width) + size_t(x0);
            // The last byte of a row may be partly used: at a width of 132, x0 = 128 gives n = 4.
            // Bit 7 is the leftmost pixel.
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

int sim_display_tick_due(SimModule& m, ScreenBits a, ScreenBits b)
{
    Display& d = m.display;
    bool blinking;
    {
        // The lock is dropped before planes_differ, which locks the display itself to copy the
        // planes; holding it across that call would deadlock. The copy is skipped when nothing
        // blinks.
        DispGuard hold(d.mem_lock);
        blinking = d.timers.blink_period != 0;
    }
    // A flip of the blink phase that shows the same picture needs no tick of its own.
    const bool shows = blinking && planes_differ(m, a, b);
    DispGuard hold(d.mem_lock);
    return timer_tick_due(d, shows);
}
