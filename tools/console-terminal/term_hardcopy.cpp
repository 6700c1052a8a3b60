#include "term_hardcopy.h"

#include <sys/stat.h>

#include "imaging/codecs/bmp.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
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

// Puts the saved picture on the clipboard where xclip is present (best effort).
bool to_clipboard(const std::string& path)
{
    if (!std::getenv("DISPLAY"))
        return false;
    std::string tool = proc_find_on_path("xclip");
    if (tool.empty())
        return false;
    ProcStart p = proc_start({tool, "-selection", "clipboard", "-t", "image/bmp", "-i", path}, "",
                             ProcMode::Waitable);
    return p.ok() && proc_wait(p.pid, 2000) == 0;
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

// Reads and drops what the module sent before (answers to earlier commands).
void drain(Term& t)
{
    uint8_t junk[512];
    for (int i = 0; i < 1024 && term_read_bytes(t, junk, int(sizeof junk)) > 0; ++i) {
    }
}

// Asks ESC '?' and reads the answer as it comes until it is whole, or until the read-out's
// silence time-out passed without it (a simulator polled by a slow timer answers late).
int ask_identity(Term& t, uint8_t* reply)
{
    const uint8_t ask[] = {0x1B, '?'};
    drain(t);
    term_send_bytes(t, ask, 2);
    int got = 0;
    const uint64_t end = clock_now_ms() + TERM_HARDCOPY_SILENCE_MS;
    for (;;) {
        const size_t want = identify_answer_length({reply, size_t(got)});
        const int n = term_read_bytes(t, reply + got, want ? int(want) - got : 1);
        got += std::max(n, 0);
        const size_t whole = identify_answer_length({reply, size_t(got)});
        const bool stopped = t.quit || (t.pc.cancel && t.pc.cancel());
        if ((whole && size_t(got) >= whole) || stopped || clock_now_ms() >= end)
            return got;
        if (n <= 0)
            term_sleep(t, 10);
    }
}

}  // namespace

int term_identify_module(Term& t, std::vector<ModuleInfo>& table)
{
    uint8_t reply[16];
    int n = ask_identity(t, reply);
    if (n <= 0 && t.pc.protocol == PROTOCOL_RAW && !term_to_sim(t)) {
        t.pc.protocol = PROTOCOL_SMALL;
        n = ask_identity(t, reply);
        if (n <= 0)
            t.pc.protocol = PROTOCOL_RAW;
    }
    ModuleIdent id;
    if (n <= 0 || !identify_decode(std::span<const uint8_t>(reply, size_t(n)), id) ||
        id.form == ID_NEWEST)
        return -1;
    int row = identify_row(table, id);
    if (row >= 0) {
        table[size_t(row)].width = id.display.width;
        table[size_t(row)].height = id.display.height;
    }
    return row;
}

bool term_hardcopy_plan(const std::vector<ModuleInfo>& table, int row, TermHardcopyPlan& plan)
{
    if (row < 0 || row >= int(table.size()))
        return false;
    return hc_plan(table[size_t(row)], row, HC_PLAN_CONSOLE, plan);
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
    int row = term_identify_module(t, table);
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
        if (rate != old_baud) {
            term_set_module_baud(t, rate);
            rate_changed = true;
        }
        if (t.pc.protocol != PROTOCOL_RAW && row > MODULE_ZOLT450_E)
            proto_switched = term_switch_protocol(t, 0, row) == 1;
    }

    drain(t);
    term_send_bytes(t, plan.request.data(), int(plan.request.size()));
    term_sleep(t, 100);
    HcHeadSync head;
    std::vector<uint8_t> reply;
    bool bad_reply = false;
    uint64_t last_data = clock_now_ms();
    const int total_rows = int(plan.cfg.expected / plan.cfg.row_len);
    bool complete = false;
    for (;;) {
        uint8_t buf[512];
        int room = int(std::min<size_t>(sizeof buf, std::max<size_t>(hc_decode_room(d), 1)));
        int n = term_read_bytes(t, buf, room);
        if (n > 0) {
            last_data = clock_now_ms();
            reply.clear();
            if (!hc_head_sync(plan, head, {buf, size_t(n)}, reply)) {
                bad_reply = true;
                break;
            }
            if (hc_decode_feed(d, reply) > 0) {
                term_printf(t, "\rrow %zu of %d", d.rows_done,
                            std::max(total_rows, int(d.cfg.expected / d.cfg.row_len)));
                term_hc_window_update(window, d.picture, true);
            }
        }
        term_hc_window_update(window, d.picture, false);
        if (hc_decode_done(d)) {
            complete = true;
            break;
        }
        if (clock_now_ms() - last_data > uint64_t(TERM_HARDCOPY_SILENCE_MS) || stop.stopped())
            break;
        if (n <= 0)
            term_sleep(t, 10);
    }

    stop.release();
    if (port) {
        if (proto_switched)
            term_switch_protocol(t, 1, row);
        if (rate_changed)
            term_set_module_baud(t, old_baud);
    }
    if (!complete) {
        term_hc_window_close(window);
        if (bad_reply)
            term_out(t, "\nThe module's answer is not a hardcopy of its screen\n");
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
    char message[4200];
    std::snprintf(message, sizeof message,
                  to_clipboard(name)
                      ? "The hardcopy is put into Clipboard and saved as file:\n '%s'"
                      : "The hardcopy is saved as file:\n '%s'",
                  name.c_str());
    term_printf(t, "\n%s\n", message);
    term_hc_window_ready(window, pic, message);
    return 1;
}
