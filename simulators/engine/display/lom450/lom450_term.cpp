/*
 * Runs the terminal's commands, plain characters and cursor for both devices on the shared termwin
 * and hd44780 functions. Work on the terminal goes through a TermScope, which holds the display
 * and, for the LOM450K lineage, swaps the drawing colours for the terminal's pair until the scope
 * ends. The device hooks enter here with plain bytes, in the idle pass and, on the LOM450K-E,
 * around each command.
 */
#include "engine/display/lom450/lom450_term.h"

#include <array>

#include "engine/display/font_text.h"
#include "engine/display/hd44780.h"
#include "engine/display/termwin.h"
#include "engine/cmd_display.h"
#include "engine/model_table.h"
#include "engine/sim_module.h"
#include "engine/cmd_table.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450k_cmds.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

bool colour(const SimModule& m)
{
    return m.model.lineage == SimLineage::LOM450K;
}

// Holds the display for terminal work; the LOM450K-E draws it in the terminal's colours.
class TermScope {
public:
    explicit TermScope(SimModule& m) : c_(m), d(c_.d)
    {
        fg_ = d.colour_fg;
        bg_ = d.colour_bg;
        if (colour(m)) {
            const ColourPair& p = lom450k_state(m).colours.terminal;
            d.colour_fg = p.fg;
            d.colour_bg = p.bg;
        }
    }
    ~TermScope()
    {
        // Runs before c_ is destroyed, so the colours are put back while the display is still
        // held.
        d.colour_fg = fg_;
        d.colour_bg = bg_;
    }
    TermScope(const TermScope&) = delete;
    TermScope& operator=(const TermScope&) = delete;

private:
    // Must be declared before d, which is bound to c_.d: members are initialised in the order of
    // declaration.
    DispCommand c_;
    uint8_t fg_ = 0, bg_ = 0;

public:
    Display& d;
};

}  // namespace

void lom450_cmd_terminal(SimModule& m, const CmdArgs& args)
{
    const uint8_t sub = args.sub;
    // 'TW' has its byte after the rectangle.
    const uint8_t a = sub == 'W' ? args.byte(1) : args.byte(0), b = args.byte(1);
    TermScope s(m);
    Display& d = s.d;
    termwin_command_begin(d);
    switch (sub) {
    case 'A': termwin_off(d); break;
    case 'E': termwin_on(d); break;
    case 'C': termwin_cursor(d, a); break;
    case 'P': termwin_position(d, a, b); break;
    case 'S': termwin_save(d); break;
    case 'R': termwin_restore(d); break;
    case 'M': termwin_overflow_mode(d, a); break;
    case 'Z': termwin_wrap(d, a); break;
    case 'F':
        font_select(d, a, FONT_SLOT_TERMINAL);
        termwin_grid(d);
        break;
    case 'Y':
        d.terminal.spacing = a & 15;
        termwin_grid(d);
        break;
    case 'W':
        // The window has to be in place first, as termwin_window_turned is given only the turn.
        d.win = args.rect(0);
        termwin_window_turned(d, a);
        break;
    case 'I': termwin_output(d, TERM_OUT_LCD); break;
    case 'X': termwin_output(d, TERM_OUT_CHARS); break;
    case 'N': termwin_output(d, TERM_OUT_NONE); break;
    case 'D': hd44780_define(d.chars, a, b); break;
    default: break;
    }
    termwin_command_end(d);
}

void lom450_cmd_chars(SimModule& m, const CmdArgs& a)
{
    DispCommand c(m);
    Hd44780State& h = c.d.chars;
    for (uint8_t b : a.data) {
        if (a.sub == 'B')
            hd44780_command(h, b);
        else
            hd44780_data(h, b);
    }
}

void lom450_plain_char(SimModule& m, uint8_t byte)
{
    {
        // The inner block ends the hold before the observer is called.
        TermScope s(m);
        termwin_putc(s.d, byte);
    }
    // The observer still hears the text (logs, tests that read what the module printed).
    m.observer->on_plain_char(byte);
}

void lom450e_idle_term(SimModule& m)
{
    lom450e_idle(m);
    TermScope s(m);
    termwin_cursor_blink(s.d);
}

void lom450k_idle_term(SimModule& m)
{
    lom450k_idle_events(m);
    TermScope s(m);
    termwin_cursor_blink(s.d);
}

void lom450k_before_command(SimModule& m)
{
    // The terminal shares the display plane with the graphics, so a cursor left in it could be
    // drawn over or copied by the command.
    TermScope s(m);
    if (s.d.term_output == TERM_OUT_LCD)
        termwin_cursor_hide(s.d);
}

void lom450k_after_command(SimModule& m)
{
    TermScope s(m);
    if (s.d.term_output == TERM_OUT_LCD)
        termwin_cursor_show(s.d);
}
