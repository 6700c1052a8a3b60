/*
 * Carries out the touch and menu commands on the module's display. The two dispatchers pick a case
 * by sub-letter, fetch parameters by position from CmdArgs and pass them to the touch, menu, bar
 * and font functions, or store them as settings. Areas travel through shared state: a case puts
 * the rectangle in d.win before it calls a define function that takes no rectangle itself. Pointer
 * input goes another way, as a published sample followed by a wake.
 */
#include "engine/cmd_touch.h"

#include <algorithm>
#include <vector>

#include "engine/display/bar_graph.h"
#include "engine/display/font_text.h"
#include "engine/display/menu_touch.h"
#include "engine/display/touch_area.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/fw_thread.h"
#include "engine/sim_module.h"

namespace {

// Zoom of labels and menus: 1 .. mask + 1.
uint8_t zoom(const Display& d, uint8_t v)
{
    // The mask wraps instead of clamping: with mask 3, 4 stays 4, 5 becomes 1, and 0 becomes 4,
    // since v - 1 is then the int -1 with all bits set.
    return uint8_t(((v - 1) & d.lineage->touch.zoom_mask) + 1);
}

}  // namespace

DispRect touch_grid_rect(int first, int last)
{
    auto cell = [](int n) { return std::clamp(n, 1, TOUCH_GRID_COLS * TOUCH_GRID_ROWS) - 1; };
    const int a = cell(first), b = cell(last);
    // Columns and rows are ordered separately, because the lower cell number can lie further
    // right: cells 10 and 71 are opposite corners and give the whole grid, 1,1 to 318,238.
    const int c1 = std::min(a % TOUCH_GRID_COLS, b % TOUCH_GRID_COLS);
    const int c2 = std::max(a % TOUCH_GRID_COLS, b % TOUCH_GRID_COLS);
    const int r1 = std::min(a / TOUCH_GRID_COLS, b / TOUCH_GRID_COLS);
    const int r2 = std::max(a / TOUCH_GRID_COLS, b / TOUCH_GRID_COLS);
    // A cell gives up its outermost pixel on every side, so neighbouring areas stay two pixels
    // apart; cells 12 and 25 give 33,31 to 158,88.
    return DispRect{c1 * 32 + 1, r1 * 30 + 1, c2 * 32 + 30, r2 * 30 + 28};
}

void disp_cmd_touch(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    DispCommand c(m);
    Display& d = c.d;
    const std::vector<uint8_t>& text = a.data;
    // Has to come before the switch: on a lineage with grid cells 'G' defines a switch area, on
    // the others it reaches the radio group query below, and 'C' does nothing there.
    if ((sub == 'C' || sub == 'G') && d.lineage->touch.grid_cells) {
        d.win = touch_grid_rect(a.byte(0), a.byte(1));
        touch_define_rect(d, sub == 'C' ? TOUCH_KEY : TOUCH_SWITCH, a.byte(2), a.byte(3), text);
        return;
    }
    const uint8_t b = a.byte(0);
    switch (sub) {
    case 'T':
    case 'K':
        d.win = a.rect(0);
        touch_define_rect(d, sub == 'T' ? TOUCH_KEY : TOUCH_SWITCH, a.byte(1), a.byte(2), text);
        break;
    case 'M':
        d.win = a.rect(0);
        menu_define(d, a.byte(1), a.byte(2), a.byte(3), text);
        break;
    case 'U':
    case 'J':
        touch_define_picture(d, sub == 'U' ? TOUCH_KEY : TOUCH_SWITCH, a.point(0).x, a.point(0).y,
                             a.byte(1), a.byte(2), a.byte(3), text);
        break;
    case 'D':
        d.win = a.rect(0);
        touch_define_draw(d, a.byte(1));
        break;
    case 'H':
        d.win = a.rect(0);
        touch_define_free(d);
        break;
    case 'L': touch_delete_code(d, b, a.byte(1) & 1); break;
    case 'V': touch_delete_at(d, a.point(0).x, a.point(0).y, a.byte(1) & 1); break;
    case 'P': touch_set_switch(d, b, a.byte(1) & 1); break;
    case 'Z':
        d.styles[FONT_SLOT_LABEL].zoom_x = zoom(d, b);
        d.styles[FONT_SLOT_LABEL].zoom_y = zoom(d, a.byte(1));
        break;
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

void disp_cmd_menu(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    Display& d = c.d;
    const uint8_t b = a.byte(0);
    switch (a.sub) {
    case 'D': menu_open_at(d, a.point(0).x, a.point(0).y, a.byte(1), a.data); break;
    case 'N': menu_next(d); break;
    case 'P': menu_previous(d); break;
    case 'S': menu_send(d); break;
    case 'A': menu_close(d); break;
    case 'Z':
        // Menu zoom is kept apart from the label zoom of 'AZ', though both wrap by the same mask.
        d.menu.zoom_x = zoom(d, b);
        d.menu.zoom_y = zoom(d, a.byte(1));
        break;
    case 'M': menu_run(d, b); break;
    case 'F': font_select(d, b, FONT_SLOT_MENU); break;
    case 'T': menu_touch_mode(d, b); break;
    case 'W': d.menu.rotation = b & d.lineage->touch.rotation_mask; break;
    case 'Y': d.menu.spacing = b & 15; break;
    default: break;
    }
}

void sim_touch_pointer(SimModule& m, bool pressed, int x, int y)
{
    touch_publish_sample(m.display.touch, pressed, x, y);
    // Publishing comes first so that the woken module finds the new sample.
    sim_wake(m);
}

bool sim_touch_pointer_hand(SimModule& m, int x, int y)
{
    // The areas are searched under the display's lock, held until the result has been computed.
    std::lock_guard lock(m.display.mem_lock);
    return touch_point_in_area(m.display, x, y) != 0;
}
