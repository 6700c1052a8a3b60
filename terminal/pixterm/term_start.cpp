/*
 * Gets Pixterm from its ini file and command line to a destination, a serial port or a simulator.
 * Settings and options are written into the shared Term: t.settings, the port options in t.pc and
 * the choice in t.tl. A port and rate already in t.tl are opened directly; the menu instead
 * gathers ports and simulators, waits for a key and hands over to the port or simulator branch,
 * each of which sets the other's field in t.tl to -1. Both ways of opening a port go through
 * term_open_line, which first deals with bytes an earlier program left on the line. Text goes out
 * through term_printf and term_out, while cursor and colour calls are made only when t.con is set.
 */
#include "term_start.h"

#include <algorithm>
#include <cctype>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "platform/ini.h"
#include "platform/path.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_link.h"
#include "term_display.h"
#include "term_loop.h"
#include "term_stop.h"

namespace {

// Text that does not parse counts as 0, so callers cannot tell it from a real 0 and must give 0 a
// harmless meaning or limit it themselves.
long leading_number(const std::string& v)
{
    int n = 0;
    return ini_parse_int(v, &n) ? n : 0;
}

bool rate_ok(long r)
{
    return baud_rate_listed(r);
}

// Names beyond TERM_SIM_MAX and empty names are dropped silently. Duplicates are not looked for
// here; the menu code checks with index_in first.
void add_sim(TermLink& l, const std::string& name)
{
    if (int(l.sims.size()) >= TERM_SIM_MAX || name.empty())
        return;
    l.sims.push_back(name.substr(0, TERM_SIM_NAME_MAX));
}

int index_in(const std::vector<std::string>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name)
            return int(i);
    return -1;
}

// A key of a menu; false when the menu is left without one: the input is a file or has
// ended (no one to choose), a signal came or the link asked us to close.
bool read_menu_key(Term& t, ConKey& k)
{
    if (!t.con)
        return false;
    // The wait is cut into 200 ms slices so that link messages are still handled while nobody
    // presses a key.
    for (;;) {
        switch (con_read_key(*t.con, &k, 200)) {
        case ConRead::KEY: return true;
        case ConRead::ENDED:
        case ConRead::SIGNAL: return false;
        case ConRead::NONE: break;
        }
        if (!con_in_is_terminal(*t.con) || t.quit)
            return false;
        if (t.link)
            link_dispatch(*t.link);
    }
}

}  // namespace

void term_wait_key(Term& t)
{
    if (t.con)
        con_wait_key(*t.con);
}

// Values missing from the ini take the defaults given here. The time-out is also copied to
// t.pc.cts_limit, the field that -t sets in term_parse_args, so whichever of the two runs last
// decides.
void term_read_settings(Term& t, const std::string& path)
{
    IniFile ini;
    ini_load(ini, path);
    t.settings.make_ascii_line =
        int(leading_number(ini_get_string(ini, "Macro", "MakeAsciiLine", "0")));
    t.settings.timeout = int(leading_number(ini_get_string(ini, "transfer", "timeout", "500")));
    for (int i = 0; i < 256; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%03d", i);
        long v = leading_number(ini_get_string(ini, "CODETABLE", key, "-1"));
        // Only 1 to 255 replaces a code; anything else, the default -1 included, maps the code to
        // itself. With 065=97 code 65 becomes 97, with 065=300 it stays 65.
        t.settings.codes[size_t(i)] = v >= 1 && v <= 255 ? uint8_t(v) : uint8_t(i);
    }
    t.pc.cts_limit = t.settings.timeout;
}

// Applies the arguments in order, so for a field that two options share, such as the handshake of
// -c and -p, the later one counts. An argument without '-' names a simulator; unknown option
// letters are ignored. l.ports must be filled before, as -c looks its port up there.
void term_parse_args(Term& t, const std::vector<std::string>& args)
{
    TermLink& l = t.tl;
    for (const std::string& a : args) {
        if (a.empty())
            continue;
        if (a[0] != '-') {
            add_sim(l, a);
            // The destination is the first simulator named, however many follow; the later names
            // only join the list. The prefix test below likewise looks at the first name alone.
            l.sim_dest = 0;
            if (l.sims.size() == 1 && l.sims[0].compare(0, 3, "Mar") == 0)
                l.code_table = true;
            continue;
        }
        if (a.size() < 2)
            continue;
        std::string v = a.substr(2);
        long n = leading_number(v);
        switch (std::tolower(uint8_t(a[1]))) {
        case 'b':
            if (rate_ok(n))
                l.baud = int(n);
            else
                term_printf(t, "\nBaudrate %ld is not supported !", n);
            break;
        case 'c':
            if (v.empty() || !std::isdigit(uint8_t(v[0]))) {
                term_printf(t, "\nComport %s is not supported !", a.c_str());
                l.port = -1;
                break;
            }
            l.port = int(n);
            // A port that is not listed gives row -1 and is no error yet: the handshake stays as
            // it was, and opening the port reports the trouble.
            l.port_row = com_list_find(l.ports, l.port);
            if (l.port_row >= 0)
                t.pc.handshake = l.ports.rows[size_t(l.port_row)].handshake_allowed;
            break;
        case 'p':
            t.pc.handshake = 0;
            // -p0 only turns the handshake off. -p128 selects the small protocol with packets of
            // 128; from 256 on it is the short protocol with the code table, and -p5000 is cut to
            // 2042.
            if (n > 0) {
                t.pc.packet_size = int(n);
                t.pc.protocol = PROTOCOL_SMALL;
                if (n >= 256) {
                    t.pc.protocol = PROTOCOL_SHORT;
                    l.code_table = true;
                    t.pc.packet_size = int(std::min<long>(n, 2042));
                }
            }
            break;
        // Kept within 1 to 256: -s0 gives 1 and -s1000 gives 256.
        case 's': t.pc.block_size = int(std::clamp<long>(n, 1, 256)); break;
        case 't': t.pc.cts_limit = int(std::max<long>(n, 0)); break;
        default: break;
        }
    }
    // A simulator named here is still looked up among simulator.ini's sections, so that the
    // hardcopy viewer can be asked about it and the two never drain the same output.
    l.sim_ini = term_simulator_ini(t);
    if (l.sim_dest >= 0)
        l.sim_ini_index = index_in(l.sim_ini, l.sims[size_t(l.sim_dest)]);
}

// Returns the leading section names that fit both limits: at most TERM_SIM_MAX names and 1024
// characters, counting one extra for each name. With lengths 600 and 500 the sums are 601 and
// 1102, so only the first is kept.
std::vector<std::string> term_simulator_ini(const Term& t)
{
    std::vector<std::string> names = ini_read_section_names(t.program_dir + "simulator.ini");
    size_t chars = 0, keep = 0;
    for (; keep < names.size() && int(keep) < TERM_SIM_MAX; ++keep) {
        chars += names[keep].size() + 1;
        if (chars > 1024)
            break;
    }
    names.resize(keep);
    return names;
}

// A name may be started only when it is in t.tl.sim_ini, so that list must be filled first. As the
// name becomes part of a path, a leading dot and characters such as '/' or a blank are refused,
// which keeps it a plain file name.
bool term_sim_name_launchable(const Term& t, const std::string& name)
{
    if (name.empty() || name[0] == '.' || index_in(t.tl.sim_ini, name) < 0)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(uint8_t(c)) || c == '-' || c == '_' || c == '.';
    });
}

// Sorts t.tl.ports.rows in place and returns entries that hold indexes into the sorted rows, so a
// row index taken before this call may point to another port afterwards. Ports 1 to 9 get their
// digit; other ports and then the simulators share one run of letters. Ports 3 and 12 with one
// simulator get '3', 'A' and 'B'.
std::vector<TermMenuEntry> term_menu_entries(Term& t)
{
    std::vector<PortEntry>& rows = t.tl.ports.rows;
    // Sorted by number; a first entry for the USB programmer stays first.
    auto first = rows.begin();
    if (first != rows.end() && first->number == PORT_PROGRAMMER)
        ++first;
    std::stable_sort(first, rows.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.number < b.number; });
    std::vector<TermMenuEntry> out;
    char letter = 'A';
    for (size_t i = 0; i < rows.size(); ++i) {
        int n = rows[i].number;
        char key;
        if (n == PORT_PROGRAMMER) {
            // The key '0' belongs to the programmer in the first row; such an entry further down
            // gets no place in the menu.
            if (i != 0)
                continue;
            key = '0';
        } else if (n >= 1 && n <= 9) {
            key = char('0' + n);
        } else {
            key = letter++;
        }
        out.push_back({key, int(i), -1});
    }
    for (size_t i = 0; i < t.tl.sims.size(); ++i)
        out.push_back({letter++, -1, int(i)});
    return out;
}

// Returns false only when the program is to end. Esc just ends the question and still gives true.
// The module_kind stored here later decides in term_send_by_type whether macro files are uploaded
// to the SD card.
bool term_ask_module_name(Term& t)
{
    const std::string port =
        t.tl.port == PORT_PROGRAMMER ? "the USB programmer" : "COM" + std::to_string(t.tl.port);
    term_printf(
        t, "\nasking the module on %s for its name (Esc = go on without it, ALT+F4 = EXIT) ...",
        port.c_str());
    TermStopScope stop(t, TermStopBy::STOP_KEYS);
    t.tl.module_kind = module_link_name(term_module_link(t), t.tl.module_name);
    return !t.quit && !term_signalled();
}

// False means that the port could not be opened. A port lost while the earlier bytes were being
// completed still gives true, with t.port_lost set, so callers that go on using the port must look
// at that flag.
bool term_open_line(Term& t, int port, int baud)
{
    // A line that still carries an earlier program's bytes opens at their rate and is given
    // them (and the fill its note names) before anything of ours.
    const bool opened = com_open_held(t.pc, port, baud);
    if (!opened)
        return false;
    TermStopScope stop(t, TermStopBy::ALT_F4);
    if (module_link_complete_noted(term_module_link(t)).lost) {
        // The port went while the line was given its time: as when a read finds it gone, the
        // title says so at once and the main loop opens it again once it is back.
        t.port_lost = true;
        term_show_title(t, TITLE_DISCONNECTED);
    }
    return true;
}

// Uses the port and rate already in t.tl. On failure it shows the reason and waits for a key, so
// that the text can be read before the caller goes on with 0.
int term_open_given_port(Term& t)
{
    if (term_open_line(t, t.tl.port, t.tl.baud))
        return 1;
    term_printf(t, "\nError: cannot open COM%d!", t.tl.port);
    if (!com_last_error(t.pc).empty())
        term_printf(t, "\n%s", com_last_error(t.pc).c_str());
    term_out(t, "\n press any key...");
    term_wait_key(t);
    return 0;
}

namespace {

// A simulator was chosen: find it, start it when it is not running (only names of
// simulator.ini, from the program directory), and register with it.
int choose_simulator(Term& t, int sim)
{
    TermLink& l = t.tl;
    l.sim_dest = sim;
    l.port = -1;
    const std::string& name = l.sims[size_t(sim)];
    l.sim_ini_index = index_in(l.sim_ini, name);
    // Without a link there is nothing to find or register with; the choice alone is stored.
    if (!t.link)
        return 1;
    uint32_t w = link_find_class(*t.link, name);
    if (!w) {
        if (term_sim_name_launchable(t, name)) {
            PathResult prog = proc_find_program(name, t.program_dir);
            std::string path = prog.ok() ? prog.path : t.program_dir + name;
            // t.launch, when set, takes the place of proc_start.
            ProcStart s = t.launch ? t.launch({path}) : proc_start({path}, path_dir_part(path));
            if (!s.ok())
                term_printf(t, "\n%s\n", platform_failure_text(s.failure).c_str());
        } else {
            term_printf(t, "\n%s is not a simulator of simulator.ini: not started\n", name.c_str());
        }
        // A simulator just started needs time to appear: it is looked for up to 20 times, 50 ms
        // apart, about a second in all. A quit or a signal ends the wait early. If it never
        // appears, the choice stands but nothing is registered.
        for (int i = 0; i < 20 && !w && !t.quit && !term_signalled(); ++i) {
            term_sleep(t, 50);
            w = link_find_class(*t.link, name);
        }
    } else {
        app_bring_to_front(*t.link, w);
    }
    if (w) {
        link_post(*t.link, w, PIPE_MSG_REGISTER, 0, t.self);
        if (name.compare(0, 3, "Mar") == 0)
            l.code_table = true;
    }
    return 1;
}

// One line of the baud rate menu. Rates marked high are listed only when choose_port could open
// the port at 230400.
struct BaudKey {
    char key;
    int rate;
    bool high;
};
// Shown in this order. Keys must be unique, and letters must be upper case because the typed key
// is converted before the comparison.
constexpr BaudKey BAUD_KEYS[] = {
    {'1', 1200, false},  {'2', 2400, false},  {'4', 4800, false},  {'9', 9600, false},
    {'0', 19200, false}, {'8', 38400, false}, {'7', 57600, false}, {'5', 115200, false},
    {'3', 230400, true}, {'6', 460800, true}, {'A', 921600, true},
};

// Opens the port up to three times: at 9600 to see that it works, at 230400 to learn whether high
// rates can be offered, and at the final rate. It is closed in between. Returns 0 when opening
// fails or the menu is left, otherwise 1, also for a port that was lost on the way.
int choose_port(Term& t, int row)
{
    TermLink& l = t.tl;
    const PortEntry entry = l.ports.rows[size_t(row)];
    l.port = entry.number;
    l.port_row = row;
    l.sim_dest = -1;
    // Comes before the plain com_open calls because term_open_line gives the line its earlier
    // bytes before it is used at another rate.
    if (!term_open_line(t, l.port, 9600)) {
        term_printf(t, "\nError: cannot open COM%d!", l.port);
        if (!com_last_error(t.pc).empty())
            term_printf(t, "\n%s", com_last_error(t.pc).c_str());
        term_out(t, "\n press any key...");
        term_wait_key(t);
        return 0;
    }
    com_close(t.pc);
    // A failure here is no error; it only leaves the high rates out of the list. A lost port is
    // not tried.
    if (!t.port_lost && com_open(t.pc, l.port, 230400))
        l.high_rate = true;
    com_close(t.pc);
    // This kind of port is not asked for a rate: it takes the one from -b or else 115200. The
    // block size set here replaces the one from -s.
    if (entry.kind == PORT_KIND_CDC) {
        t.pc.block_size = 2042;
        t.pc.handshake = 0;
        if (l.baud == 0)
            l.baud = 115200;
    } else {
        if (t.con)
            con_clear(*t.con);
        term_printf(t, "%s\n\n", entry.friendly_name.c_str());
        if (t.con)
            con_set_color(*t.con, CON_BRIGHT);
        term_out(t, "choose a baudrate (ALT+F4 = EXIT)\n");
        // The port name, a blank line and the prompt take three rows, so the list starts on the
        // fourth; a change to that text must change this number too.
        int y = 4;
        for (const BaudKey& b : BAUD_KEYS) {
            if (b.high && !l.high_rate)
                continue;
            if (t.con) {
                con_goto(*t.con, 2, y);
                con_set_color(*t.con, CON_BRIGHT);
            }
            term_printf(t, "%c", b.key);
            if (t.con) {
                con_goto(*t.con, 4, y);
                con_set_color(*t.con, CON_NORMAL);
            }
            term_printf(t, "= %6d Baud\n", b.rate);
            ++y;
        }
        term_out(t, "\n");
        // Skipped when a rate is already set, as by -b. Other keys are ignored until one matches.
        while (l.baud == 0) {
            ConKey k;
            if (!read_menu_key(t, k) || term_is_alt_f4(k))
                return 0;
            char c = char(std::toupper(k.ch));
            for (const BaudKey& b : BAUD_KEYS)
                if (c == b.key && !(k.mods & CON_ALT))
                    l.baud = b.rate;
        }
        term_printf(t, "%d Baud\n", l.baud);
    }
    // A port that went meanwhile is opened at the chosen rate once it is back (the main loop).
    if (t.port_lost)
        return 1;
    if (!com_open(t.pc, l.port, l.baud)) {
        if (l.baud <= 115200)
            term_printf(t, "\nError: cannot open COM%d!", l.port);
        else
            term_printf(t, "\nError: cannot open COM%d with %d Baud!", l.port, l.baud);
        if (!com_last_error(t.pc).empty())
            term_printf(t, "\n%s", com_last_error(t.pc).c_str());
        term_out(t, "\n press any key...");
        term_wait_key(t);
        return 0;
    }
    return 1;
}

}  // namespace

// Shows the menu and carries out the choice. Returns 1 once a destination is set; 0 when there is
// none, the menu is left or the port does not open.
int term_choose_destination(Term& t)
{
    TermLink& l = t.tl;
    if (t.con) {
        con_clear(*t.con);
        con_set_color(*t.con, CON_NORMAL);
    }
    term_out(t, "REZ-Uvorirar V4.9 (29.09.2017)\n\n");
    term_out(t, "SHIFT+F7: activates shortprotocol for QV Marvex series\n\n");
    term_out(t, "SHIFT+F8: activates smallprotocol for QV Zolt series\n\n\n");

    // Simulators named as arguments come first, then running ones, then those of simulator.ini.
    // This order fixes their letters and which names are dropped once the list is full; index_in
    // keeps a name found twice from being listed twice.
    if (t.link)
        for (const std::string& s : app_find_simulators(*t.link))
            if (index_in(l.sims, s) < 0)
                add_sim(l, s);
    l.sim_ini = term_simulator_ini(t);
    for (const std::string& s : l.sim_ini)
        if (index_in(l.sims, s) < 0)
            add_sim(l, s);

    if (l.ports.rows.empty() && l.sims.empty()) {
        term_out(t, "\nError: there is no COM-Port or Lom-Simulator available\n");
        term_out(t, "\n press any key...");
        term_wait_key(t);
        return 0;
    }
    if (t.con)
        con_set_color(*t.con, CON_BRIGHT);
    term_out(t, "choose destination for LCD terminal (ALT+F4 = EXIT)\n\n");

    std::vector<TermMenuEntry> entries = term_menu_entries(t);
    // The entries start on the current row: 10 rows of text above.
    const int top = 10;
    // Ports and simulators fill two columns, each with its own row counter. Three ports and one
    // simulator use rows 10 to 12 on the left and row 10 at column 50; the cursor then goes to
    // max(13, 11) + 1 = 14.
    int port_y = top, sim_y = top;
    bool ports_listed = !l.ports.rows.empty();
    for (const TermMenuEntry& e : entries) {
        bool sim = e.sim >= 0;
        int x = sim && ports_listed ? 50 : 2;
        int& y = sim ? sim_y : port_y;
        if (t.con) {
            con_goto(*t.con, x, y);
            con_set_color(*t.con, CON_BRIGHT);
        }
        term_printf(t, "%c", e.key);
        if (t.con) {
            con_goto(*t.con, x + 2, y);
            con_set_color(*t.con, CON_NORMAL);
        }
        if (sim)
            term_printf(t, "= %s simulator\n", l.sims[size_t(e.sim)].c_str());
        else
            term_printf(t, "= %s\n", l.ports.rows[size_t(e.port_row)].friendly_name.c_str());
        ++y;
    }
    if (t.con)
        con_goto(*t.con, 0, std::max(port_y, sim_y) + 1);

    // A port given by -c (without -b) skips the choice.
    if (l.port >= 1) {
        // The row is looked up again instead of using l.port_row from the arguments, because
        // term_menu_entries has sorted the rows since.
        int row = com_list_find(l.ports, l.port);
        if (row < 0) {
            // Not among the ports: opening it says why (no device under the number, the
            // programmer not attached).
            const bool opened = com_open(t.pc, l.port, 9600);
            const std::string why = opened ? std::string() : com_last_error(t.pc);
            if (opened)
                com_close(t.pc);
            term_printf(t, "\nError: cannot open COM%d!", l.port);
            if (!why.empty())
                term_printf(t, "\n%s", why.c_str());
            term_out(t, "\n press any key...");
            term_wait_key(t);
            return 0;
        }
        return choose_port(t, row);
    }
    for (;;) {
        ConKey k;
        if (!read_menu_key(t, k) || term_is_alt_f4(k))
            return 0;
        // A key held with ALT or CTRL chooses nothing; ALT+F4 was already handled above.
        if (k.mods & (CON_ALT | CON_CTRL))
            continue;
        char c = char(std::toupper(k.ch));
        for (const TermMenuEntry& e : entries) {
            if (e.key != c)
                continue;
            if (e.sim >= 0)
                return choose_simulator(t, e.sim);
            return choose_port(t, e.port_row);
        }
    }
}
