#include "term_hardcopy.h"

#include <sys/stat.h>

#include "imaging/codecs/bmp.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"
#include "term_display.h"
#include "term_hc_window.h"
#include "term_loop.h"
#include "term_send.h"
#include "term_stop.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The terminal's module link, ended early by Esc, a signal or quitting while a hardcopy runs
// (also between the waits on a simulator's window, which the port's cancel does not see).
ModuleLink hardcopy_link(Term& t, TermStopScope& stop)
{
    ModuleLink ml = term_module_link(t);
    ml.stopped_by = [&stop] { return stop.stopped(); };
    return ml;
}

// Over a COM port the picture comes at 115200 baud at least (230400 for the colour modules
// where the port can), and without the packet protocol for the newer rows. Its frames go with
// the terminal's own attempts and waits, as every send of the terminal does; each fetch of the
// module's output with one attempt, as every read of it does.
HcScreenOptions readout_options(const Term& t)
{
    HcScreenOptions o;
    o.plan = HC_PLAN_CONSOLE;
    o.answer_ms = t.hardcopy_answer_ms;
    o.baud = t.tl.baud;
    o.high_rate = t.tl.high_rate;
    o.readout = {.chunk = 512, .tick_ms = 10, .silent_ms = t.hardcopy_silence_ms};
    return o;
}

// The rows as they come: counted on the console, drawn in the window on a desktop.
HcScreenCalls readout_calls(Term& t, TermHcWindow& window)
{
    HcScreenCalls calls;
    calls.began = [&t, &window](const HcScreen& r) {
        term_printf(t, "\nHardcopy of %s (%d x %d):\n", module_name(r.module).data(),
                    r.decoder.cfg.width, r.decoder.cfg.height);
        term_hc_window_open(t, window, r.decoder.picture);
    };
    calls.rows = [&t, &window](const HcDecoder& d, size_t, int) {
        term_printf(t, "\rrow %zu of %zu", d.rows_done, d.cfg.expected / d.cfg.row_len);
        term_hc_window_update(window, d.picture, true);
    };
    calls.tick = [&window](const HcDecoder& d, bool) {
        term_hc_window_update(window, d.picture, false);
    };
    return calls;
}

// Says why a read-out that began did not give the whole picture.
void report_incomplete(Term& t, const HcScreen& r, const ModuleLink& ml)
{
    const HcDecoder& d = r.decoder;
    switch (r.outcome) {
    case HcOutcome::BAD_REPLY:
        term_out(t, "\nThe module's answer is not a hardcopy of its screen\n");
        break;
    case HcOutcome::GONE:
        term_printf(t, "\nHardcopy incomplete: %s after %zu of %zu bytes\n",
                    module_link_error_message(ml), d.decoded.size(), d.cfg.expected);
        break;
    case HcOutcome::STOPPED:
        term_printf(t, "\nHardcopy stopped after %zu of %zu bytes\n", d.decoded.size(),
                    d.cfg.expected);
        break;
    default:
        term_printf(t, "\nHardcopy incomplete: the module stopped after %zu of %zu bytes\n",
                    d.decoded.size(), d.cfg.expected);
        break;
    }
}

// Saves the finished picture and shows the message, in the window where there is one (it
// puts the picture on the clipboard), waiting until it has been read or Esc is pressed.
void save_and_show(Term& t, HcScreen& r, TermHcWindow& window)
{
    DibImage pic;
    (void)hc_decode_finish(r.decoder, pic);  // the decoder began, so it holds a picture
    const std::string name = term_hardcopy_name(t.tl.hardcopy_base);
    if (!bmp_write(pic, name)) {
        term_hc_window_close(window);
        term_printf(t, "\nKann die Datei %s nicht schreiben\n", name.c_str());
        return;
    }
    const bool shown = term_hc_window_showing(window);
    char message[4200];
    std::snprintf(message, sizeof message,
                  shown ? "The hardcopy is put into Clipboard and saved as file:\n '%s'"
                        : "The hardcopy is saved as file:\n '%s'",
                  name.c_str());
    term_printf(t, "\n%s\n", message);
    if (!shown)
        return;
    // As in the console's own window: the terminal goes on once the message has been read.
    term_hc_window_ready(window, pic, message);
    const std::string hint = "(Esc goes on without waiting for the Hardcopy window)";
    term_out(t, hint);
    term_hc_window_wait(window, [&t] { return t.quit || term_signalled() || term_stop_key(t); });
    term_out(t, "\r" + std::string(hint.size(), ' ') + "\r");
}

}  // namespace

std::string term_hardcopy_name(const std::string& base)
{
    std::string name = base + ".bmp";
    for (int n = 2; exists(name) && n < 100000; ++n)
        name = base + "(" + std::to_string(n) + ").bmp";
    return name;
}

bool term_hardcopy_sim_on_com(Term& t)
{
    if (!term_to_sim(t))
        return false;
    const int com = module_link_sim_com_port(term_module_link(t));
    if (com > 0)
        term_printf(t, "\n%s", hc_sim_on_com_text(com).c_str());
    return com > 0;
}

int term_hardcopy(Term& t)
{
    std::vector<ModuleInfo> table = module_table(TERM_MODULES);
    TermHcWindow window;
    HcScreen r;
    ModuleLink ml;
    {
        // A read-out that is stopped leaves nothing of its requests on the line.
        TermStopScope stop(t, TermStopBy::STOP_KEYS);
        ml = hardcopy_link(t, stop);
        r = hc_read_screen(ml, table, readout_options(t), readout_calls(t, window));
        ml.stopped_by = {};  // the scope ends here
    }
    const bool port = !term_to_sim(t);
    if (r.refused_rate > 0)
        term_printf(t, "\n%s: read at %d baud", term_rate_refused(r.refused_rate).c_str(), r.baud);
    if (port && r.outcome == HcOutcome::GONE)
        t.port_lost = true;  // the main loop waits for it to come back
    else if (port && com_is_open(t.pc))
        t.tl.baud = t.pc.baud;  // a module that fell silent keeps the faster rate
    switch (r.outcome) {
    case HcOutcome::DONE: save_and_show(t, r, window); return 1;
    case HcOutcome::SIM_ON_COM:
        // What it would answer goes out on its COM line, not to this terminal.
        term_printf(t, "\n%s", hc_sim_on_com_text(r.sim_com).c_str());
        return 1;
    case HcOutcome::NO_MODULE:
    case HcOutcome::NO_PICTURE: return 0;
    case HcOutcome::STOPPED:
        if (r.row < 0) {
            term_out(t, "\nHardcopy stopped\n");
            return 1;
        }
        break;
    default: break;
    }
    term_hc_window_close(window);
    report_incomplete(t, r, ml);
    return 1;
}
