#include "simengine/cmd_touch.h"

#include <algorithm>
#include <vector>

#include "simdisplay/bar_graph.h"
#include "simdisplay/font_text.h"
#include "simdisplay/menu_touch.h"
#include "simdisplay/touch_area.h"
#include "simengine/cmd_display.h"
#include "simengine/fw_thread.h"
#include "simengine/sim_module.h"
#include "simengine/sim_reader.h"

namespace {

std::vector<uint8_t> read_text(SimModule& m)
{
    return font_read_string([&]() -> int { return sim_wait_byte(m); });
}

// Zoom of labels and menus: 1 .. mask + 1.
uint8_t zoom(const Display& d, uint8_t v)
{
    return uint8_t(((v - 1) & d.lineage->touch.zoom_mask) + 1);
}

}  // namespace

DispRect touch_grid_rect(int first, int last)
{
    auto cell = [](int n) { return std::clamp(n, 1, TOUCH_GRID_COLS * TOUCH_GRID_ROWS) - 1; };
    const int a = cell(first), b = cell(last);
    const int c1 = std::min(a % TOUCH_GRID_COLS, b % TOUCH_GRID_COLS);
    const int c2 = std::max(a % TOUCH_GRID_COLS, b % TOUCH_GRID_COLS);
    const int r1 = std::min(a / TOUCH_GRID_COLS, b / TOUCH_GRID_COLS);
    const int r2 = std::max(a / TOUCH_GRID_COLS, b / TOUCH_GRID_COLS);
    return DispRect{c1 * 32 + 1, r1 * 30 + 1, c2 * 32 + 30, r2 * 30 + 28};
}

void disp_cmd_touch(SimModule& m)
{
    const uint8_t sub = m.current;
    if ((sub == 'C' || sub == 'G') && m.display.lineage->touch.grid_cells) {
        const uint8_t first = sim_param_byte(m), last = sim_param_byte(m);
        const uint8_t down = sim_param_byte(m), up = sim_param_byte(m);
        std::vector<uint8_t> text = read_text(m);
        DispCommand c(m);
        c.d.win = touch_grid_rect(first, last);
        touch_define_rect(c.d, sub == 'C' ? TOUCH_KEY : TOUCH_SWITCH, down, up, text);
        return;
    }
    switch (sub) {
    case 'T':
    case 'K':
    case 'M': {
        DispRect r = sim_read_disp_rect(m);
        uint8_t down = sim_param_byte(m), up = sim_param_byte(m);
        uint8_t first = sub == 'M' ? sim_param_byte(m) : 0;
        std::vector<uint8_t> text = read_text(m);
        DispCommand c(m);
        c.d.win = r;
        if (sub == 'M')
            menu_define(c.d, down, up, first, text);
        else
            touch_define_rect(c.d, sub == 'T' ? TOUCH_KEY : TOUCH_SWITCH, down, up, text);
        return;
    }
    case 'U':
    case 'J': {
        SimPoint p = sim_read_point(m);
        uint8_t n = sim_param_byte(m), down = sim_param_byte(m), up = sim_param_byte(m);
        std::vector<uint8_t> text = read_text(m);
        DispCommand c(m);
        touch_define_picture(c.d, sub == 'U' ? TOUCH_KEY : TOUCH_SWITCH, p.x, p.y, n, down, up,
                             text);
        return;
    }
    case 'D': {
        DispRect r = sim_read_disp_rect(m);
        uint8_t pen = sim_param_byte(m);
        DispCommand c(m);
        c.d.win = r;
        touch_define_draw(c.d, pen);
        return;
    }
    case 'H': {
        DispRect r = sim_read_disp_rect(m);
        DispCommand c(m);
        c.d.win = r;
        touch_define_free(c.d);
        return;
    }
    case 'L': {
        uint8_t code = sim_param_byte(m), b = sim_param_byte(m);
        DispCommand c(m);
        touch_delete_code(c.d, code, b & 1);
        return;
    }
    case 'V': {
        SimPoint p = sim_read_point(m);
        uint8_t b = sim_param_byte(m);
        DispCommand c(m);
        touch_delete_at(c.d, p.x, p.y, b & 1);
        return;
    }
    case 'P': {
        uint8_t code = sim_param_byte(m), b = sim_param_byte(m);
        DispCommand c(m);
        touch_set_switch(c.d, code, b & 1);
        return;
    }
    case 'Z': {
        uint8_t zx = sim_param_byte(m), zy = sim_param_byte(m);
        DispCommand c(m);
        c.d.styles[FONT_SLOT_LABEL].zoom_x = zoom(c.d, zx);
        c.d.styles[FONT_SLOT_LABEL].zoom_y = zoom(c.d, zy);
        return;
    }
    default: break;
    }
    const uint8_t b = sim_param_byte(m);
    DispCommand c(m);
    Display& d = c.d;
    switch (sub) {
    case 'G': {
        uint8_t data[2] = {b, uint8_t(touch_group_active(d, b))};
        disp_reply(d, 'G', data);
        break;
    }
    case 'B': touch_define_bar(d, bar_index(d, b)); break;
    case 'A': touch_set_on(d, b); break;
    case 'I': d.touch.invert = b & 1; break;
    case 'S': d.touch.beep = b & 1; break;
    case 'E': d.touch.frame_style = b; break;
    case 'R': d.touch.group = b; break;
    case 'Q': d.touch.bar_report = b & d.lineage->touch.bar_report_mask; break;
    case 'N': touch_invert_code(d, b); break;
    case 'X': {
        uint8_t data[2] = {b, uint8_t(touch_switch_state(d, b))};
        disp_reply(d, 'X', data);
        break;
    }
    case 'F': font_select(d, b, FONT_SLOT_LABEL); break;
    case 'W': d.label.rotation = b & d.lineage->touch.rotation_mask; break;
    case 'Y': d.label.attribute = b & 15; break;
    default: break;
    }
}

void disp_cmd_menu(SimModule& m)
{
    const uint8_t sub = m.current;
    switch (sub) {
    case 'D': {
        SimPoint p = sim_read_point(m);
        uint8_t selected = sim_param_byte(m);
        std::vector<uint8_t> text = read_text(m);
        DispCommand c(m);
        menu_open_at(c.d, p.x, p.y, selected, text);
        return;
    }
    case 'N': {
        DispCommand c(m);
        menu_next(c.d);
        return;
    }
    case 'P': {
        DispCommand c(m);
        menu_previous(c.d);
        return;
    }
    case 'S': {
        DispCommand c(m);
        menu_send(c.d);
        return;
    }
    case 'A': {
        DispCommand c(m);
        menu_close(c.d);
        return;
    }
    case 'Z': {
        uint8_t zx = sim_param_byte(m), zy = sim_param_byte(m);
        DispCommand c(m);
        c.d.menu.zoom_x = zoom(c.d, zx);
        c.d.menu.zoom_y = zoom(c.d, zy);
        return;
    }
    default: break;
    }
    const uint8_t b = sim_param_byte(m);
    DispCommand c(m);
    switch (sub) {
    case 'M': menu_run(c.d, b); break;
    case 'F': font_select(c.d, b, FONT_SLOT_MENU); break;
    case 'T': menu_touch_mode(c.d, b); break;
    case 'W': c.d.menu.rotation = b & c.d.lineage->touch.rotation_mask; break;
    case 'Y': c.d.menu.spacing = b & 15; break;
    default: break;
    }
}

void sim_touch_pointer(SimModule& m, bool pressed, int x, int y)
{
    touch_publish_sample(m.display.touch, pressed, x, y);
    sim_wake(m);
}

bool sim_touch_pointer_hand(SimModule& m, int x, int y)
{
    std::lock_guard lock(m.display.mem_lock);
    return touch_point_in_area(m.display, x, y) != 0;
}
