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

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Esc on the console stops a hardcopy; other keys pressed meanwhile are dropped.
bool esc_pressed(Term& t)
{
    if (!t.con || !t.con->raw || t.input_ended)
        return false;
    ConKey k;
    while (con_key_available(*t.con, 0) && con_read_key(*t.con, &k, 0))
        if (k.vk == CON_VK_ESCAPE)
            return true;
    return false;
}

// While a hardcopy runs, every wait on the port ends at once when the user stops it.
class StopWatch {
public:
    explicit StopWatch(Term& t) : t_(t), before_(std::move(t.pc.cancel))
    {
        t_.pc.cancel = [this] { return stopped(); };
    }
    ~StopWatch() { release(); }
    // The waits run to their end again (putting the module's rate back must not be cut
    // short); stopped() keeps its answer.
    void release()
    {
        if (!released_)
            t_.pc.cancel = std::move(before_);
        released_ = true;
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    bool stopped()
    {
        if (!stopped_ && !released_)
            stopped_ = t_.quit || term_signalled() || esc_pressed(t_);
        return stopped_;
    }

private:
    Term& t_;
    std::function<bool()> before_;
    bool stopped_ = false;
    bool released_ = false;
};

// The terminal's module link, ended early by Esc, a signal or quitting while a hardcopy runs
// (the stop watch's verdict, once it has one), and reading with one attempt per exchange.
ModuleLink hardcopy_link(Term& t, StopWatch* stop)
{
    ModuleLink ml = term_module_link(t);
    ml.read_attempts = 1;
    ml.stopped_by = [&t, stop] {
        return t.quit || (stop ? stop->stopped() : (t.pc.cancel && t.pc.cancel()));
    };
    return ml;
}

}  // namespace

int term_identify_module(Term& t, std::vector<ModuleInfo>& table)
{
    ModuleLink ml = hardcopy_link(t, nullptr);
    return module_link_identify(ml, table, {.answer_ms = TERM_HARDCOPY_SILENCE_MS});
}

bool term_hardcopy_plan(const std::vector<ModuleInfo>& table, int row, TermHardcopyPlan& plan)
{
    if (row < 0 || row >= int(table.size()))
        return false;
    return hc_plan(table[size_t(row)], HC_PLAN_CONSOLE, plan);
}

std::string term_hardcopy_name(const std::string& base)
{
    std::string name = base + ".bmp";
    for (int n = 2; exists(name) && n < 100000; ++n)
        name = base + "(" + std::to_string(n) + ").bmp";
    return name;
}

int term_hardcopy(Term& t)
{
    std::vector<ModuleInfo> table = module_table(TERM_MODULES);
    StopWatch stop(t);
    ModuleLink ml = hardcopy_link(t, &stop);
    if (const int com = module_link_sim_com_port(ml); com > 0) {
        // What it would answer goes out on its COM line, not to this terminal.
        term_printf(t, "\nThe simulator answers on its port COM%d: read it there", com);
        return 0;
    }
    int row = module_link_identify(ml, table, {.answer_ms = TERM_HARDCOPY_SILENCE_MS});
    if (stop.stopped()) {
        term_out(t, "\nHardcopy stopped\n");
        return 1;
    }
    TermHardcopyPlan plan;
    if (row < 0 || !term_hardcopy_plan(table, row, plan))
        return 0;
    HcDecoder d;
    if (!hc_decode_begin(d, plan.cfg))
        return 0;
    term_printf(t, "\nHardcopy of %s (%d x %d):\n", module_name(table[size_t(row)]).data(),
                plan.cfg.width, plan.cfg.height);
    // On a desktop the picture is shown in a window while it arrives.
    TermHcWindow window;
    term_hc_window_open(t, window, d.picture);

    // Over a COM port the picture comes at 115200 baud at least (230400 for the colour
    // modules where the port can), and without the packet protocol for the newer rows.
    const bool port = !term_to_sim(t) && com_is_open(t.pc);
    const int old_baud = t.tl.baud;
    int rate = std::max(old_baud, 115200);
    if (t.tl.high_rate && old_baud < 230400 && row >= MODULE_ZOLTTFT61_R &&
        row <= MODULE_ZOLTTFT72_R)
        rate = 230400;
    bool rate_changed = false, proto_switched = false;
    if (port) {
        if (rate != old_baud)
            rate_changed = term_set_module_baud(t, rate) >= 0;
        if (t.pc.protocol != PROTOCOL_RAW && module_row_leaves_protocol(row))
            proto_switched = module_link_switch_protocol(ml, 0, row);
    }

    const int total_rows = int(plan.cfg.expected / plan.cfg.row_len);
    HcReadoutCalls calls;
    calls.rows = [&](size_t, int) {
        term_printf(t, "\rrow %zu of %d", d.rows_done,
                    std::max(total_rows, int(d.cfg.expected / d.cfg.row_len)));
        term_hc_window_update(window, d.picture, true);
    };
    calls.tick = [&](bool) { term_hc_window_update(window, d.picture, false); };
    const ReadoutEnd end = hc_readout(
        ml, plan, d, {.chunk = 512, .tick_ms = 10, .silent_ms = TERM_HARDCOPY_SILENCE_MS}, calls,
        512);
    const bool complete = end == ReadoutEnd::DONE;
    const bool bad_reply = end == ReadoutEnd::REFUSED;
    const bool gone = end == ReadoutEnd::GONE;

    stop.release();
    if (port && gone)
        t.port_lost = true;  // the main loop waits for it to come back
    if (port && !gone) {
        if (proto_switched)
            module_link_switch_protocol(ml, 1, row);
        if (rate_changed)
            term_set_module_baud(t, old_baud);
    }
    if (!complete) {
        term_hc_window_close(window);
        if (bad_reply)
            term_out(t, "\nThe module's answer is not a hardcopy of its screen\n");
        else if (gone)
            term_printf(t, "\nHardcopy incomplete: %s after %zu of %zu bytes\n",
                        module_link_error_message(ml), d.decoded.size(), d.cfg.expected);
        else if (stop.stopped())
            term_printf(t, "\nHardcopy stopped after %zu of %zu bytes\n", d.decoded.size(),
                        d.cfg.expected);
        else
            term_printf(t, "\nHardcopy incomplete: the module stopped after %zu of %zu bytes\n",
                        d.decoded.size(), d.cfg.expected);
        return 1;
    }
    DibImage pic;
    (void)hc_decode_finish(d, pic);  // the decoder began, so it holds a picture
    std::string name = term_hardcopy_name(t.tl.hardcopy_base);
    if (!bmp_write(pic, name)) {
        term_hc_window_close(window);
        term_printf(t, "\nKann die Datei %s nicht schreiben\n", name.c_str());
        return 1;
    }
    // The window puts the picture on the clipboard when it shows the message.
    const bool shown = term_hc_window_showing(window);
    char message[4200];
    std::snprintf(message, sizeof message,
                  shown ? "The hardcopy is put into Clipboard and saved as file:\n '%s'"
                        : "The hardcopy is saved as file:\n '%s'",
                  name.c_str());
    term_printf(t, "\n%s\n", message);
    if (!shown)
        return 1;
    // As in the console's own window: the terminal goes on once the message has been read.
    term_hc_window_ready(window, pic, message);
    const std::string hint = "(Esc goes on without waiting for the Hardcopy window)";
    term_out(t, hint);
    term_hc_window_wait(window, [&t] { return t.quit || term_signalled() || esc_pressed(t); });
    term_out(t, "\r" + std::string(hint.size(), ' ') + "\r");
    return 1;
}
