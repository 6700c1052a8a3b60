#include "term_main.h"

#include "applink/term_window.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "term_display.h"
#include "term_loop.h"
#include "term_start.h"
#include "term_stop.h"

namespace {

void screen_setup(Term& t)
{
    term_read_size(t);
    if (t.con && con_out_is_terminal(*t.con)) {
        con_clear(*t.con);
        // Everything below the help line scrolls; the help line stays.
        term_out(t, "\x1b[2;" + std::to_string(t.rows) + "r");
        term_out(t, "\x1b[?2004h");  // pasted text arrives bracketed: a dropped file name
        con_goto(*t.con, 0, 1);
    }
    term_show_help(t, HELP_PLAIN);
}

void screen_restore(Term& t)
{
    if (t.con && con_out_is_terminal(*t.con)) {
        term_out(t, "\x1b[?2004l\x1b[r");
        con_set_color(*t.con, CON_NORMAL);
        con_goto(*t.con, 0, t.rows - 1);
        term_out(t, "\n");
    }
}

// The port's close keeps every byte handed to the line; a signal is a stop, which drops
// what the line has not carried of what it stopped, and never a fill (Term::keep_line).
void end_link(Term& t)
{
    if (term_signalled() && !t.keep_line && com_is_open(t.pc))
        com_discard_output(t.pc);
    com_close(t.pc);
    if (t.tl.capture) {
        std::fclose(t.tl.capture);
        t.tl.capture = nullptr;
    }
    if (t.con)
        con_raw_end(*t.con);
}

// The end before the main loop: a signal or a close request that ended a menu or a wait for
// a key is a normal end, as it is later.
int end_at_start(Term& t)
{
    end_link(t);
    return t.quit || term_signalled() ? 1 : 0;
}

}  // namespace

int term_main(Term& t, const std::vector<std::string>& args, const std::string& settings_path)
{
    term_read_settings(t, settings_path);
    com_build_port_list(t.tl.ports, t.pc.ports);
    // Every wait for a peer on the program link (a peer slow to answer the port question,
    // a simulator asked for its output).
    if (t.link)
        link_set_cancel_fd(*t.link, signal_fd());
    // Control keys are typed characters here (CTRL+C sends 03 to the module), as on a
    // console without processed input; the program ends by ALT+F4 or a signal.
    if (t.con)
        con_raw_begin(*t.con, {.signal_keys = false});
    // A signal, and the keys the current wait takes, end every wait on the port at once (its
    // descriptor wakes the wait); the program then ends at its next look at term_signalled().
    term_watch_stops(t);
    term_read_size(t);
    term_parse_args(t, args);
    if (t.link && !t.self)
        t.self = link_create(*t.link, TERM_WINDOW_CLASS, "REZ Uvorirar",
                             [&t](const LinkMessage& m) -> int32_t {
                                 if (m.kind == LINK_CTRL && m.msg == LINK_CTRL_CLOSE)
                                     t.quit = true;
                                 return 0;
                             });

    bool menu = false;
    if (t.tl.port > 0 && t.tl.baud > 0) {
        t.tl.port_row = com_list_find(t.tl.ports, t.tl.port);
        if (!term_open_given_port(t))
            return end_at_start(t);
    } else if (t.tl.sim_dest < 0) {
        menu = true;
        if (!term_choose_destination(t))
            return end_at_start(t);
    }
    t.tl.hardcopy_base = (menu ? t.program_dir : std::string()) + "Hardcopy";
    if (t.pc.protocol != PROTOCOL_RAW && com_is_open(t.pc) && !term_ask_module_name(t))
        return end_at_start(t);
    term_show_title(t, t.port_lost ? TITLE_DISCONNECTED : TITLE_NORMAL);
    screen_setup(t);
    int result = term_loop(t);
    screen_restore(t);
    end_link(t);
    return result;
}
