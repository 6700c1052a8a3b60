/*
 * Carries out the LOM450-E's display commands on its graphics, blink and text planes and mixes
 * these into the two pictures of the blink phases. A handler reads its arguments, takes the
 * display through DispCommand and draws with the engine's functions; letters that need nothing
 * special are passed to the engine's shared handlers. The blink_data flag in Lom450eState records
 * that the blink plane may hold pixels, and box() relies on it. Patterns are loaded into their
 * record right before they are used.
 */
#include "engine/display/lom450/lom450e_cmds.h"

#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/font_text.h"
#include "engine/display/touch_area.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450_hooks.h"

namespace {

// Loads pattern n into record k; the number that draws it.
int load_pattern(Display& d, Lom450eState& s, int k, int n)
{
    // Areas, lines and texts each have a record of their own, so loading a pattern for an area
    // does not change the one that lines are drawn with.
    lom450e_pattern_load(d, s.patterns[size_t(k)], k, n, lom450_builtin_patterns());
    return disp_pattern_record(k);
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
        // The selection is saved and put back, since the frame and the inside must go to the plane
        // chosen before.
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
        disp_area(d, in, DISP_MODE_REPLACE, load_pattern(d, s, LOM450E_PATTERN_AREA, n));
    }
    disp_refresh(d, w);
}

// Picture A: graphics OR text plane; B: graphics XOR blink plane, OR text plane.
uint8_t picture_a(uint8_t g, uint8_t, uint8_t t)
{
    return uint8_t(g | t);
}

// With g = 0xF0, b = 0xFF and t = 0x10 the result is (0xF0 ^ 0xFF) | 0x10 = 0x1F: set blink pixels
// invert the graphics, while text stays set in both phases.
uint8_t picture_b(uint8_t g, uint8_t b, uint8_t t)
{
    return uint8_t((g ^ b) | t);
}

}  // namespace

Lom450eState& lom450e_state(SimModule& m)
{
    // Valid only while device_state holds a Lom450eState; neither the type nor null is checked.
    return static_cast<Lom450eState&>(*m.device_state);
}

void lom450e_init_state(SimModule& m)
{
    m.device_state = std::make_unique<Lom450eState>();
}

void lom450e_power_on(SimModule& m)
{
    Lom450eState& s = lom450e_state(m);
    lom450_io_power_on(m, s.io);
    // The numbers go back to 0, none loaded, before pattern 1 is loaded into all three records
    // below.
    s.patterns = {};
    s.frame = LomFrame{};
    s.clip_buffer = 0;
    s.blink_data = false;
    s.backlight_state = 1;
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    disp_power_on(d);
    d.plane_sel = 0;
    for (int k = 0; k < 3; ++k)
        load_pattern(d, s, k, 1);
}

void lom450e_idle(SimModule& m)
{
    {
        Display& d = m.display;
        DispGuard hold(d.mem_lock);
        d.plane_sel = 0;
        d.draw_terminal = false;
        touch_process_sample(d);
    }
    // Runs after the block has ended the hold, so the port work is done without this lock.
    lom450_io_idle(m, lom450e_state(m).io);
}

void lom450e_program_prepare(SimModule& m)
{
    lom450_io_program_prepare(m, lom450e_state(m).io);
}

void lom450e_screen(SimModule& m, const DispRect& r, DispScreen& out)
{
    sim_screen_planes(m, r, out, picture_a, picture_b, true);
}

int lom450e_tick_due(SimModule& m)
{
    return sim_display_tick_due(m, picture_a, picture_b);
}

int lom450e_blink_phase(SimModule& m)
{
    return disp_blink_phase(m.display);
}

// ---- groups ----

void lom450e_cmd_area(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    if (sub != 'M' && sub != 'O' && sub != 'R' && sub != 'T') {
        cmd_display_area(m, a);
        return;
    }
    const DispRect r = a.rect(0);
    const uint8_t n = a.byte(1);
    DispCommand c(m);
    Display& d = c.d;
    Lom450eState& s = lom450e_state(m);
    d.win = r;
    if (sub == 'O') {
        box(d, s, n);
        return;
    }
    if (sub == 'R' || sub == 'T') {
        // 'RR' sets the frame's pixels over what is there; 'RT' replaces the edge tiles and
        // fills the inside with the frame's centre.
        lom450e_frame_load(d, s.frame, n);
        lom450e_frame_box(d, s.frame, sub == 'R' ? DISP_MODE_SET : DISP_MODE_REPLACE, sub == 'T');
        return;
    }
    // Number 0 draws nothing for 'RM', whereas for 'RO' it clears the inside.
    if (n != 0)
        disp_area(d, r, DISP_MODE_SET, load_pattern(d, s, LOM450E_PATTERN_AREA, n));
    disp_refresh(d, r);
}

void lom450e_cmd_graphics(SimModule& m, const CmdArgs& a)
{
    if (a.sub != 'M') {
        cmd_display_lines(m, a);
        return;
    }
    // 'GM' n: the brush pattern of points, lines and pen rectangles.
    const uint8_t n = a.byte(0);
    DispCommand c(m);
    c.d.line_pattern =
        n == 0 ? DISP_SOLID : load_pattern(c.d, lom450e_state(m), LOM450E_PATTERN_LINE, n);
}

void lom450e_cmd_blink(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    if (sub == 'Z') {
        DispCommand c(m);
        timer_blink_period(c.d, a.byte(0));
        disp_refresh(c.d, c.d.geo.full());
        return;
    }
    const DispRect r = a.rect(0);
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
        // The blink plane becomes equal to the graphics, and g ^ g is 0, which empties phase B;
        // pixels of the text plane remain.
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

void lom450e_cmd_clip(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    const DispRect r = sub == 'S' ? a.rect(0) : m.display.geo.full();
    const SimPoint p = a.point(0);
    const uint8_t b = a.byte(0);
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
        // Only the upper left corner is set: 'CR' takes the one stored with the buffer, 'CK' the
        // given point.
        d.win.x1 = sub == 'R' ? d.clip[size_t(k)].x : p.x;
        d.win.y1 = sub == 'R' ? d.clip[size_t(k)].y : p.y;
        disp_clip_restore(d, k);
        // Set without looking at what was restored, so a later 'RO' clears the blink plane in its
        // window.
        s.blink_data = true;
        break;
    case 'N': s.clip_buffer = b & 1; break;
    default: break;
    }
}

void lom450e_cmd_port(SimModule& m, const CmdArgs& a)
{
    if (lom450_cmd_io(m, a))
        return;
    const uint8_t sub = a.sub;
    const uint8_t n = a.byte(0);
    switch (sub) {
    case 'L':
        // With n = 6, 6 & 3 is 2 and the brightness becomes 50. Values such as 3 and 7 are
        // skipped, which also keeps the index within the three entries.
        if ((n & 3) != 3) {
            // The view shows the state as a brightness: off, full, half.
            constexpr int BRIGHTNESS[3] = {0, 100, 50};
            lom450e_state(m).backlight_state = n & 3;
            sim_backlight_set(m, BRIGHTNESS[n & 3]);
            m.display_link.disp_view_changed();
        }
        break;
    default: break;
    }
}

void lom450e_cmd_beep(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    disp_beep(c.d, a.byte(0));
}

void lom450e_cmd_bar(SimModule& m, const CmdArgs& a)
{
    lom450_cmd_bar(m, a, {7, 7, 0});
}

void lom450e_cmd_string(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    if (cmd_display_string(c.d, a, 7, 3) || a.sub != 'M')
        return;
    const uint8_t b = a.byte(0);
    c.d.styles[FONT_SLOT_STRING].pattern =
        b == 0 ? DISP_SOLID : load_pattern(c.d, lom450e_state(m), LOM450E_PATTERN_TEXT, b);
}

void lom450e_cmd_update(SimModule& m, const CmdArgs& a)
{
    const uint8_t b = a.byte(0) & 3;
    DispCommand c(m);
    Display& d = c.d;
    if (b == 0) {
        d.auto_update = false;
        return;
    }
    if (b == 3)
        return;
    // For 2, automatic update is switched on just for this refresh and the old setting returns; 1
    // leaves it on. Starting from off, 2 gives true, the refresh, then false || false = false.
    const bool keep = d.auto_update;
    d.auto_update = true;
    disp_refresh(d, d.geo.full());
    d.auto_update = b == 1 || keep;
}

std::vector<uint8_t> lom450e_hardcopy(Display& d)
{
    const DispGeometry& g = d.geo;
    const uint32_t rows = uint32_t(g.row_bytes) * uint32_t(g.height);
    // 14 bytes of file header, 40 of info header and two palette entries of 4 bytes make 62; at
    // 320 x 240 the rows add 40 * 240 = 9600, in all 9662. BMP rows must be a multiple of 4 bytes
    // long, which 40 is, so no padding is written.
    const uint32_t size = 62 + rows;
    std::vector<uint8_t> out;
    out.reserve(size);
    auto u16 = [&](uint32_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out.push_back('B');
    out.push_back('M');
    u32(size);
    u32(0);
    u32(62);
    u32(40);
    u32(uint32_t(g.width));
    u32(uint32_t(g.height));
    u16(1);
    u16(1);
    u32(0);
    u32(rows);
    u32(2834);
    u32(2834);
    u32(0);
    u32(0);
    u32(0);
    u32(0x00FFFFFF);
    const bool text = d.terminal.terminal_on && !d.term.empty();
    // With a positive height, BMP rows run from the bottom up.
    for (int y = g.last_y(); y >= 0; --y)
        for (int i = 0; i < g.row_bytes; ++i) {
            const size_t at = size_t(y * g.row_bytes + i);
            // Palette entry 0 is black and entry 1 white, so the bits are inverted: 0x80 becomes
            // 0x7F, one black pixel at the left.
            out.push_back(uint8_t(~(d.mem[at] | (text ? d.term[at] : 0))));
        }
    return out;
}

void lom450e_cmd_hardcopy(SimModule& m, const CmdArgs&)
{
    std::vector<uint8_t> reply;
    {
        DispCommand c(m);
        reply = lom450e_hardcopy(c.d);
    }
    // Outside the block, so that the reply is sent after the display has been released.
    sim_reply_bytes(m, reply);
}
