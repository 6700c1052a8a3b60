#include "term_hardcopy.h"

#include <sys/stat.h>

#include "imaging/bmp.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "term_display.h"
#include "term_loop.h"
#include "term_send.h"

namespace {

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

int bits_of(const ModuleInfo& m, int row)
{
    if (row == MODULE_ZOLT422_D || row == MODULE_GRYFON34_R)
        return 4;
    if (m.colours == 65536)
        return 24;
    if (m.colours == 16 || m.colours == 256)
        return 8;
    return 1;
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

}  // namespace

int term_identify_module(Term& t, std::vector<ModuleInfo>& table)
{
    const uint8_t ask[] = {0x1B, '?'};
    uint8_t reply[16];
    term_send_bytes(t, ask, 2);
    term_sleep(t, 300);
    int n = term_read_bytes(t, reply, 9);
    if (n <= 0 && t.pc.protocol == PROTOCOL_RAW && !term_to_sim(t)) {
        t.pc.protocol = PROTOCOL_SMALL;
        term_send_bytes(t, ask, 2);
        term_sleep(t, 200);
        n = term_read_bytes(t, reply, 9);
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
    const ModuleInfo& m = table[size_t(row)];
    const int w = m.width, h = m.height;
    HcConfig& c = plan.cfg;
    c = HcConfig{};
    c.width = w;
    c.height = h;
    c.bits = bits_of(m, row);
    c.row_len = size_t((w + 7) / 8);
    c.layout = m.orientation == 'h' ? HC_ROWS_HREV : m.orientation == 'V' ? HC_BANDS_V : HC_ROWS_H;
    const uint8_t w1 = uint8_t(w - 1), h1 = uint8_t(h - 1);
    auto le = [](int v) { return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8)}; };
    switch (row) {
    case MODULE_LOM412_B:
    case MODULE_LOM414_B:
    case MODULE_RY418_CQ:
    case MODULE_LOM416_C:
        c.header_len = 2;
        plan.request = {0x1B, 'H', 0, 0, w1, h1};
        c.layout = HC_BANDS_V;
        c.row_len = size_t(w);
        c.expected = size_t(w) * size_t((h + 7) / 8);
        break;
    case MODULE_LOM422_C:
    case MODULE_LOM422_D:
    case MODULE_LOM436_C:
    case MODULE_LOM436_D:
        c.header_len = 2;
        plan.request = {0x1B, 'H', 0, 0, w1, h1};
        c.expected = c.row_len * size_t(h);
        break;
    case MODULE_LOM450_E:
        c.header_len = 62;
        plan.request = {0x1B, 'H'};
        c.layout = HC_BOTTOM_UP;
        c.palette_at = 54;
        c.palette_len = 8;
        c.expected = c.row_len * size_t(h);
        break;
    case MODULE_LOM450K_E:
        c.header_len = 1078;
        plan.request = {0x1B, 'U', 'H'};
        c.layout = HC_BOTTOM_UP;
        c.bits = 8;
        c.row_len = size_t(w);
        c.palette_at = 54;
        c.palette_len = 1024;
        c.expected = size_t(w) * size_t(h);
        break;
    case MODULE_ZOLT418_C:
    case MODULE_ZOLT422_D:
    case MODULE_ZOLT436_D:
        c.header_len = 7;
        plan.request = {0x1B, 'U', 'H', 0, 0, w1, h1};
        c.expected = c.row_len * size_t(h);
        if (row == MODULE_ZOLT422_D) {
            c.layout = HC_PLANES;
            c.planes = HC_PLANES_GREY_BY_MARK;
        }
        break;
    case MODULE_ZOLT450_E: {
        c.header_len = 16;
        plan.request = {0x1B, 'U', 'H', 0, 0, 0, 0};
        for (int v : {w - 1, h - 1})
            for (uint8_t b : le(v))
                plan.request.push_back(b);
        c.expected = c.row_len * size_t(h);
        break;
    }
    case MODULE_ZOLTTFT61_R:
    case MODULE_ZOLTTFT66_R:
    case MODULE_ZOLTTFT68_R:
    case MODULE_ZOLTTFT72_R: {
        c.header_len = 30;
        plan.request = {0x1B, 'U', 'R', 0x1B, 'U', 'H', 0, 0, 0, 0};
        for (int v : {w - 1, h - 1})
            for (uint8_t b : le(v))
                plan.request.push_back(b);
        c.layout = HC_RGB565;
        c.bits = 24;
        c.row_len = size_t(2 * w);
        c.expected = size_t(2 * w) * size_t(h);
        c.rle_flag_at = 29;
        break;
    }
    case MODULE_GRYFON34_R:
        c.header_len = 13;
        plan.request = {0x1B, 'U', 'H', 0, 0, w1, h1};
        c.layout = HC_PLANES;
        c.planes = HC_PLANES_TWO;
        c.expected = 2 * c.row_len * size_t(h);
        break;
    default: return false;
    }
    return true;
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

    term_send_bytes(t, plan.request.data(), int(plan.request.size()));
    term_sleep(t, 100);
    uint64_t last_data = clock_now_ms();
    const int total_rows = int(plan.cfg.expected / plan.cfg.row_len);
    bool complete = false;
    for (;;) {
        uint8_t buf[512];
        int room = int(std::min<size_t>(sizeof buf, std::max<size_t>(hc_decode_room(d), 1)));
        int n = term_read_bytes(t, buf, room);
        if (n > 0) {
            last_data = clock_now_ms();
            if (hc_decode_feed(d, std::span<const uint8_t>(buf, size_t(n))) > 0)
                term_printf(t, "\rrow %zu of %d", d.rows_done,
                            std::max(total_rows, int(d.cfg.expected / d.cfg.row_len)));
        }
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
        if (stop.stopped())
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
        term_printf(t, "\nKann die Datei %s nicht schreiben\n", name.c_str());
        return 1;
    }
    if (to_clipboard(name))
        term_printf(t, "\nThe hardcopy is put into Clipboard and saved as file:\n '%s'\n",
                    name.c_str());
    else
        term_printf(t, "\nThe hardcopy is saved as file:\n '%s'\n", name.c_str());
    return 1;
}
