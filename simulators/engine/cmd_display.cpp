#include "simengine/cmd_display.h"

#include "simdisplay/disp_draw.h"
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
