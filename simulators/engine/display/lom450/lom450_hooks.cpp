/*
 * Gives shared drawing code, which holds just a Display, access to the state of the module that
 * owns it. Each hook finds the owner through the display's observer; without one, the pattern
 * hooks hand back the number they were given and the colour and frame hooks leave the display
 * alone. Bar commands share one path, to which the LOM450K-E adds its configured colours and its
 * own way of setting a value.
 */
#include "engine/display/lom450/lom450_hooks.h"

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/cmd_display.h"
#include "engine/disp_link.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

void set_colours(Display& d, uint8_t fg, uint8_t bg)
{
    d.colour_fg = fg;
    d.colour_bg = bg;
}

}  // namespace

SimModule* lom450_module(Display& d)
{
    // The cast yields null both for a missing observer and for one of another type, so callers
    // need just the one null test.
    auto* link = dynamic_cast<DispModuleLink*>(d.observer);
    return link ? &link->m : nullptr;
}

int lom450e_bar_pattern(Display& d, int n)
{
    SimModule* m = lom450_module(d);
    // Tested before the module, so that 0 means solid even without one and leaves the loaded
    // pattern as it was.
    if (n == 0)
        return DISP_SOLID;
    if (!m)
        return n;  // a display outside a module: the built-in table
    Lom450eState& s = lom450e_state(*m);
    // The load has to come first: the record number returned below is the same for each n, and the
    // content of that record makes the difference.
    lom450e_pattern_load(d, s.patterns[LOM450E_PATTERN_AREA], LOM450E_PATTERN_AREA, n,
                         lom450_builtin_patterns());
    return disp_pattern_record(LOM450E_PATTERN_AREA);
}

int lom450k_bar_pattern(Display& d, int n)
{
    SimModule* m = lom450_module(d);
    if (n == 0)
        return DISP_SOLID;
    if (!m)
        return n;
    // The LOM450K-E reads no user patterns: a number above the built-in ones keeps the loaded
    // pattern.
    Lom450kState& s = lom450k_state(*m);
    // After pattern 5, a number one above the built-in count leaves 5 in the state and returns 5.
    if (n <= LOM450_BUILTIN_PATTERNS)
        s.area_pattern = n;
    return s.area_pattern;
}

void lom450k_colours(Display& d, DispColourUse use)
{
    SimModule* m = lom450_module(d);
    if (!m)
        return;
    const Lom450kColours& c = lom450k_state(*m).colours;
    switch (use) {
    // Foreground and background are the same here, so a cleared area gets one colour whichever of
    // the two a pixel takes.
    case DispColourUse::Clear: set_colours(d, c.display.bg, c.display.bg); break;
    case DispColourUse::Label: set_colours(d, c.labels.fg, c.labels.bg); break;
    case DispColourUse::MenuFrame: set_colours(d, c.menu[2], c.menu[1]); break;
    case DispColourUse::MenuText: set_colours(d, c.menu[0], c.menu[1]); break;
    case DispColourUse::Drawing: set_colours(d, c.graphics.fg, c.graphics.bg); break;
    }
}

void lom450k_key_frame(Display& d, int style)
{
    SimModule* m = lom450_module(d);
    if (!m)
        return;
    const std::array<uint8_t, 4>& colours = lom450k_state(*m).colours.key_frames;
    // A style without a frame draws nothing; the key still shows its state by inversion.
    LomColourFrame f;
    if (lom450k_frame_load(d, f, style))
        lom450k_frame_box(d, f, colours);
}

void lom450_cmd_bar(SimModule& m, const CmdArgs& a, const std::array<uint8_t, 3>& colours)
{
    const uint8_t sub = a.sub;
    const uint8_t n = a.byte(0);
    if (sub == 'L' || sub == 'O' || sub == 'R' || sub == 'U') {
        DispCommand c(m);
        // bar_define gets no rectangle of its own; the bar's extent reaches it through the window,
        // which must be set before the call.
        c.d.win = a.rect(1);
        bar_define(c.d, sub, bar_index(c.d, n), a.byte(2), a.byte(3), a.byte(4), a.byte(5),
                   colours);
        return;
    }
    const uint8_t v = a.byte(1);
    DispCommand c(m);
    const int i = bar_index(c.d, n);
    switch (sub) {
    case 'A': bar_set_value(c.d, i, v); break;
    case 'S': {
        // The reply repeats the bar number as received, not the index it was mapped to.
        const uint8_t data[2] = {n, uint8_t(bar_value(c.d, i))};
        disp_reply(c.d, 'B', data);
        break;
    }
    case 'Z': bar_draw(c.d, i); break;
    // Just the lowest bit counts, so 3 acts like 1.
    case 'D': bar_delete(c.d, i, v & 1); break;
    default: break;
    }
}

void lom450k_cmd_bar(SimModule& m, const CmdArgs& a)
{
    // Setting a value leaves here, so the 'A' case of lom450_cmd_bar is not reached from this
    // function.
    if (a.sub == 'A') {
        lom450k_bar_set(m, a.byte(0), a.byte(1));
        return;
    }
    const Lom450kColours& c = lom450k_state(m).colours;
    lom450_cmd_bar(m, a, {c.bar_frame, c.bar.fg, c.bar.bg});
}
