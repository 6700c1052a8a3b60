#include "simlom450/lom450e_cmds.h"

#include "simdisplay/disp_draw.h"
#include "simdisplay/disp_timer.h"
#include "simengine/cmd_display.h"
#include "simengine/sim_module.h"
#include "simengine/sim_ports.h"
#include "simengine/sim_reader.h"

namespace {

constexpr int BUILTIN_PATTERNS = 16;

// Pattern number n as the drawing layer takes it: 0 every pixel, 1..16 built in; a user
// pattern (not read) keeps what was loaded.
int pattern_load(int loaded, int n)
{
    if (n == 0 || n == loaded || n > BUILTIN_PATTERNS)
        return loaded;
    return n;
}

int drawn_pattern(int n)
{
    return n == 0 ? DISP_SOLID : n;
}

// Area operations on the blink plane alone; the plane then may hold set pixels.
void blink_area(Display& d, Lom450eState& s, const DispRect& r, int mode, int pattern)
{
    d.blink_only = true;
    disp_area(d, r, mode, pattern);
    d.blink_only = false;
    s.blink_data = true;
    disp_refresh(d, r);
}

// 'RO' n: a set frame with the inside in pattern n (cleared for 0), on the graphics plane.
// A blink plane holding data is cleared in the window first, so the box does not blink.
void box(Display& d, Lom450eState& s, int n)
{
    const DispRect w = d.win;
    if (s.blink_data) {
        const uint8_t sel = d.plane_sel;
        d.plane_sel = 1;
        disp_area(d, w, DISP_MODE_CLEAR, DISP_SOLID);
        d.plane_sel = sel;
    }
    disp_area(d, w, DISP_MODE_SET, DISP_SOLID);
    const DispRect in{w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1};
    if (n == 0) {
        disp_area(d, in, DISP_MODE_CLEAR, DISP_SOLID);
    } else {
        s.area_pattern = pattern_load(s.area_pattern, n);
        disp_area(d, in, DISP_MODE_REPLACE, drawn_pattern(s.area_pattern));
    }
    disp_refresh(d, w);
}

}  // namespace

Lom450eState& lom450e_state(SimModule& m)
{
    return static_cast<Lom450eState&>(*m.device_state);
}

void lom450e_init_state(SimModule& m)
{
    m.device_state = std::make_unique<Lom450eState>();
}

void lom450e_power_on(SimModule& m)
{
    sim_ports_power_on(m, 0);
    Lom450eState& s = lom450e_state(m);
    s.area_pattern = 1;
    s.clip_buffer = 0;
    s.blink_data = false;
    s.backlight_state = 1;
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    disp_power_on(d);
    d.plane_sel = 0;
}

void lom450e_tick(SimModule& m)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    timer_tick(d);
}

void lom450e_screen(SimModule& m, const DispRect& r, DispScreen& out)
{
    sim_screen_planes(
        m, r, out, [](uint8_t g, uint8_t, uint8_t t) { return uint8_t(g | t); },
        [](uint8_t g, uint8_t b, uint8_t t) { return uint8_t((g ^ b) | t); }, true);
}

int lom450e_blink_phase(SimModule& m)
{
    return disp_blink_phase(m.display);
}

// ---- groups ----

void lom450e_cmd_area(SimModule& m)
{
    const uint8_t sub = m.current;
    if (sub != 'M' && sub != 'O') {
        cmd_display_area(m);
        return;
    }
    const DispRect r = sim_read_disp_rect(m);
    const uint8_t n = sim_param_byte(m);
    DispCommand c(m);
    Display& d = c.d;
    Lom450eState& s = lom450e_state(m);
    d.win = r;
    if (sub == 'O') {
        box(d, s, n);
        return;
    }
    if (n != 0) {
        s.area_pattern = pattern_load(s.area_pattern, n);
        disp_area(d, r, DISP_MODE_SET, drawn_pattern(s.area_pattern));
    }
    disp_refresh(d, r);
}

void lom450e_cmd_graphics(SimModule& m)
{
    if (m.current != 'M') {
        cmd_display_lines(m);
        return;
    }
    // 'GM' n: the brush pattern of points, lines and pen rectangles.
    const uint8_t n = sim_param_byte(m);
    DispCommand c(m);
    const int loaded = c.d.line_pattern == DISP_SOLID ? 0 : c.d.line_pattern;
    c.d.line_pattern = n == 0 ? DISP_SOLID : drawn_pattern(pattern_load(loaded, n));
}

void lom450e_cmd_blink(SimModule& m)
{
    const uint8_t sub = m.current;
    if (sub == 'Z') {
        const uint8_t b = sim_param_byte(m);
        DispCommand c(m);
        timer_blink_period(c.d, b);
        disp_refresh(c.d, c.d.geo.full());
        return;
    }
    const DispRect r = sim_read_disp_rect(m);
    DispCommand c(m);
    Display& d = c.d;
    Lom450eState& s = lom450e_state(m);
    switch (sub) {
    case 'I': blink_area(d, s, r, DISP_MODE_SET, DISP_SOLID); break;  // inverts in phase B
    case 'L': blink_area(d, s, r, DISP_MODE_CLEAR, DISP_SOLID); break;
    case 'B': {
        // A copy of the contents: phase B shows the area cleared.
        uint8_t* graphics = d.mem.data();
        uint8_t* blink = disp_blink_plane(d);
        for (int y = r.y1; y <= r.y2; ++y)
            for (int x = r.x1; x <= r.x2; ++x)
                disp_pixel_set(d, blink, x, y, disp_pixel_test(d, graphics, x, y));
        s.blink_data = true;
        disp_refresh(d, r);
        break;
    }
    default: break;
    }
}

void lom450e_cmd_clip(SimModule& m)
{
    const uint8_t sub = m.current;
    DispRect r = m.display.geo.full();
    SimPoint p;
    uint8_t b = 0;
    if (sub == 'S')
        r = sim_read_disp_rect(m);
    else if (sub == 'K')
        p = sim_read_point(m);
    else if (sub == 'N')
        b = sim_param_byte(m);
    DispCommand c(m);
    Display& d = c.d;
    Lom450eState& s = lom450e_state(m);
    const int k = s.clip_buffer;
    switch (sub) {
    case 'B':
    case 'S':
        d.win = r;
        disp_clip_save(d, k);
        break;
    case 'R':
    case 'K':
        d.win.x1 = sub == 'R' ? d.clip[size_t(k)].x : p.x;
        d.win.y1 = sub == 'R' ? d.clip[size_t(k)].y : p.y;
        disp_clip_restore(d, k);
        s.blink_data = true;
        break;
    case 'N': s.clip_buffer = b & 1; break;
    default: break;
    }
}

void lom450e_cmd_port(SimModule& m)
{
    const uint8_t sub = m.current;
    const uint8_t n = sim_param_byte(m);
    const uint8_t b = sub == 'W' ? sim_param_byte(m) : 0;
    switch (sub) {
    case 'W': sim_port_write_bits(m, n, b); break;
    case 'L':
        if ((n & 3) != 3) {
            lom450e_state(m).backlight_state = n & 3;
            m.display_link.disp_view_changed();
        }
        break;
    default: break;
    }
}

void lom450e_cmd_beep(SimModule& m)
{
    const uint8_t b = sim_param_byte(m);
    DispCommand c(m);
    disp_beep(c.d, b);
}
