#include "term_loop.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>
#include <cstring>
#include <optional>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/clock.h"
#include "platform/path.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "term_display.h"
#include "term_glyphs.h"
#include "term_hardcopy.h"
#include "term_send.h"

namespace {

constexpr const char* EDITOR_TITLE = "LomEditor";
constexpr const char* PREVIEW_TITLE = "Preview (QV Hardcopy)";

int fkey(const ConKey& k)
{
    if (k.vk >= CON_VK_F1 && k.vk < CON_VK_F1 + 12)
        return k.vk - CON_VK_F1 + 1;
    return 0;
}

void discard_input(Term& t)
{
    if (!t.con)
        return;
    ConKey k;
    while (con_key_available(*t.con, 0) && con_read_key(*t.con, &k, 0)) {
    }
    t.con->pending.clear();
}

// A line typed by the user; an empty line (or no console) takes the default, which the
// prompt shows in brackets. Esc cancels (nullopt).
std::optional<std::string> prompt(Term& t, const char* text, const std::string& def)
{
    if (!t.con)
        return def;
    std::string shown = text;
    if (!def.empty())
        shown += "[" + def + "] ";
    if (t.capture)
        t.capture->append(shown);
    std::optional<std::string> s = con_prompt(*t.con, shown, def);
    if (s && s->empty())
        return def;
    return s;
}

void set_baud_key(Term& t, int rate)
{
    if (rate == t.tl.baud)
        return;
    if (com_is_open(t.pc))
        com_set_baud(t.pc, rate);
    t.tl.baud = rate;
    term_show_title(t);
}

void toggle_protocol(Term& t, int protocol)
{
    TermLink& l = t.tl;
    bool hs_allowed = l.port_row >= 0 && l.ports.rows[size_t(l.port_row)].handshake_allowed;
    if (t.pc.protocol == protocol) {
        t.pc.protocol = PROTOCOL_RAW;
        t.pc.handshake = hs_allowed ? 1 : 0;
        if (com_is_open(t.pc))
            com_set_handshake(t.pc, t.pc.handshake);
        l.module_kind = 0;
    } else {
        t.pc.protocol = protocol;
        t.pc.packet_size = protocol == PROTOCOL_SHORT ? 2042 : 64;
        t.pc.handshake = 0;
        if (com_is_open(t.pc))
            com_set_handshake(t.pc, 0);
        if (com_is_open(t.pc))
            l.module_kind = proto_module_name(t.pc, l.module_name);
        if (protocol == PROTOCOL_SHORT)
            l.code_table = true;
    }
    term_show_title(t);
}

void toggle_capture(Term& t)
{
    TermLink& l = t.tl;
    term_out(t, "\n");
    if (!l.capture) {
        std::string name = prompt(t, "Capture to File...: ", l.capture_name).value_or("");
        if (!name.empty()) {
            std::FILE* f = std::fopen(name.c_str(), "wb");
            if (!f) {
                term_printf(t, "Kann die Datei %s nicht schreiben", name.c_str());
            } else {
                l.capture = f;
                l.capture_name = name;
                term_printf(t, "Capture all incoming Bytes to File '%s'\n", name.c_str());
            }
        }
    } else {
        long size = std::ftell(l.capture);
        term_printf(t, "Capture %ld Bytes in Datei '%s'", size, l.capture_name.c_str());
        std::fclose(l.capture);
        l.capture = nullptr;
    }
    term_show_title(t);
    term_new_line(t);
    term_show_help(t, HELP_PLAIN);
}

// The hardcopy key: the viewer does it when its preview window is open.
void hardcopy_key(Term& t)
{
    uint32_t preview = t.link ? app_find_window(*t.link, LinkMatch::EQUALS, PREVIEW_TITLE) : 0;
    if (!preview) {
        if (!term_hardcopy(t))
            term_out(t, "\nERROR: no Zolt/LOM found! ");
        discard_input(t);
        term_show_help(t, HELP_PLAIN);
        term_show_title(t);
        return;
    }
    if (term_to_sim(t))
        return;
    com_close(t.pc);
    term_show_title(t, TITLE_CLOSED_HARDCOPY);
    link_send(*t.link, preview, HC_MSG_START, uint32_t(t.tl.port), uint32_t(t.tl.baud),
              t.claim_timeout_ms);
    term_sleep(t, 500);
    while (link_alive(*t.link, preview) && term_claimed(t, preview, PORT_MSG_CLAIM, t.tl.port) &&
           !t.quit)
        term_sleep(t, 100);
    term_reopen(t);
    discard_input(t);
    com_drain(t.pc);
}

}  // namespace

bool term_signalled()
{
    return signal_noted() != 0;
}

void term_send_key(Term& t, int key, bool typed)
{
    if (t.con)
        con_set_color(*t.con, CON_NORMAL);
    term_show_byte(t, uint8_t(key));
    if (key == '\r')
        term_show_byte(t, '\n');
    uint8_t b = uint8_t(key);
    if (typed && t.tl.code_table)
        b = t.settings.codes[b];
    uint8_t bytes[2] = {b, 10};
    int n = b == 13 ? 2 : 1;
    // A simulator whose window is missing takes nothing, silently.
    const bool sim = term_to_sim(t);
    if (!sim && !com_is_open(t.pc))
        return;
    ModuleLink& ml = term_module_link(t);
    bool ok = true;
    for (int i = 0; ok && i < n; ++i)  // one byte a message or packet
        ok = module_link_send(ml, {bytes + i, 1});
    if (!ok && !sim) {
        term_out(t, t.pc.protocol == PROTOCOL_RAW ? "\nTimeout/CTS?" : "\nTimeout?");
        discard_input(t);
        term_new_line(t);
    }
}

bool term_handle_key(Term& t, const ConKey& k)
{
    TermLink& l = t.tl;
    const bool shift = k.mods & CON_SHIFT, ctrl = k.mods & CON_CTRL, alt = k.mods & CON_ALT;
    const int f = fkey(k);

    // ALT+# starts a code: digits, then Enter sends its low byte; any other key cancels.
    if (t.alt_entry) {
        if (!alt && !ctrl && k.ch >= '0' && k.ch <= '9') {
            t.alt_value = t.alt_value * 10 + (k.ch - '0');
            if (t.alt_value > 99999)
                t.alt_value = 99999;
            return true;
        }
        t.alt_entry = false;
        if (k.vk == CON_VK_RETURN) {
            t.pending_key = t.alt_value & 0xFF;
            t.pending_typed = false;
            return true;
        }
    }
    if (alt && k.ch == '#') {
        t.alt_entry = true;
        t.alt_value = 0;
        return true;
    }
    if (f == 12) {  // cycles the help lines a modifier key would show
        term_show_help(t, (t.help + 1) % 4);
        return true;
    }
    if (f && alt) {
        if (f == 4)
            t.quit = true;
        return true;
    }
    if (f && shift && !ctrl) {
        switch (f) {
        case 1:
        case 2:
        case 3:
        case 4:
            l.mode = f - 1;
            term_show_title(t);
            term_new_line(t);
            break;
        case 5:
            l.code_table = !l.code_table;
            term_show_title(t);
            break;
        case 6:
            if (l.port_row >= 0 && l.ports.rows[size_t(l.port_row)].handshake_allowed) {
                t.pc.protocol = PROTOCOL_RAW;
                t.pc.handshake = !t.pc.handshake;
                if (com_is_open(t.pc))
                    com_set_handshake(t.pc, t.pc.handshake);
                term_show_title(t);
            }
            break;
        case 7: toggle_protocol(t, PROTOCOL_SHORT); break;
        case 8: toggle_protocol(t, PROTOCOL_SMALL); break;
        default: return false;
        }
        return true;
    }
    if (f && ctrl) {
        switch (f) {
        case 1: hardcopy_key(t); break;
        case 2: {
            term_out(t, "\n");
            std::string name =
                prompt(t, "Hardcopy path/name...: ", l.hardcopy_base + ".bmp").value_or("");
            if (!name.empty())
                l.hardcopy_base = path_change_extension(name, "");
            term_new_line(t);
            break;
        }
        case 4: term_set_clock(t); break;
        case 6: {
            term_out(t, "\n");
            if (t.pc.protocol == PROTOCOL_RAW) {
                term_out(t, "\nchanging RS485 address only possible with Smallprotocol!\n");
            } else {
                std::string s = prompt(t, "\nEnter RS485 Address to select: ", "").value_or("");
                int a = 0;
                if (!s.empty() && std::isdigit(uint8_t(s[0])) && (a = std::atoi(s.c_str())) >= 0)
                    term_select_address(t, a);
            }
            term_new_line(t);
            term_show_help(t, HELP_PLAIN);
            break;
        }
        case 7:
            term_scan(t);
            term_new_line(t);
            break;
        case 8:
            if (!l.last_file.empty()) {
                term_out(t, "\n");
                term_send_by_type(t, l.last_file);
                term_new_line(t);
            }
            break;
        case 9: {
            term_out(t, "\n");
            std::string name = prompt(t, "Choose File to send: ", l.last_file).value_or("");
            if (!name.empty() && term_send_by_type(t, name) != TermSent::NO_FILE)
                l.last_file = name;
            term_new_line(t);
            break;
        }
        case 10: toggle_capture(t); break;
        default: return false;
        }
        return true;
    }
    if (f && f <= 10) {
        t.pending_key = f == 10 ? 0 : f;
        t.pending_typed = false;
        return true;
    }
    if (alt && !ctrl) {
        static const struct {
            char key;
            int rate;
            bool high;
        } BAUD[] = {{'1', 1200, false},  {'2', 2400, false},   {'4', 4800, false},
                    {'9', 9600, false},  {'0', 19200, false},  {'8', 38400, false},
                    {'7', 57600, false}, {'5', 115200, false}, {'3', 230400, true},
                    {'6', 460800, true}, {'A', 921600, true}};
        for (const auto& b : BAUD)
            if (k.ch == uint8_t(b.key)) {
                if (!b.high || l.high_rate)
                    set_baud_key(t, b.rate);
                return true;
            }
        return false;
    }
    if (k.ch || (k.vk == ' ' && ctrl)) {
        t.pending_key = k.ch;
        t.pending_typed = true;
        return true;
    }
    return false;
}

namespace {

constexpr size_t PASTE_NAME_MAX = 255;
// How long the input must stay quiet before a paste without brackets counts as over (its
// rest is dropped until then when it was refused).
constexpr uint64_t PASTE_QUIET_MS = 500;
const std::string PASTE_BEGIN = "\x1b[200~", PASTE_END = "\x1b[201~";

enum class Paste { NONE, WAIT, REFUSED, NAME };

// A name longer than the longest the module's side takes is refused whole: no part of it
// becomes keystrokes.
Paste refuse_paste(Term& t, TermPasteDrop rest)
{
    t.paste_drop = rest;
    term_printf(t, "\npasted name refused: longer than %zu characters\n", PASTE_NAME_MAX);
    term_new_line(t);
    return Paste::REFUSED;
}

// Drops what is left of a refused paste; true while there is more to come.
bool drop_paste_rest(Term& t)
{
    std::string& in = t.con->pending;
    if (t.paste_drop == TermPasteDrop::TO_END) {
        size_t e = in.find(PASTE_END);
        if (e == std::string::npos) {
            // Keeps what may be the start of the end marker.
            in.erase(0, in.size() - std::min(in.size(), PASTE_END.size() - 1));
            return true;
        }
        in.erase(0, e + PASTE_END.size());
    } else if (t.paste_drop == TermPasteDrop::TO_QUIET) {
        in.clear();
        if (clock_now_ms() - t.input_at < PASTE_QUIET_MS)
            return true;
    }
    t.paste_drop = TermPasteDrop::NONE;
    return false;
}

// A pasted name: bracketed paste, or more than 12 printable bytes that came at once.
Paste take_paste(Term& t, std::string& name)
{
    std::string& in = t.con->pending;
    bool bracketed = in.compare(0, PASTE_BEGIN.size(), PASTE_BEGIN) == 0;
    if (bracketed) {
        size_t e = in.find(PASTE_END);
        if (e == std::string::npos) {
            if (in.size() > PASTE_BEGIN.size() + PASTE_NAME_MAX + 16) {
                in.erase(0, in.size() - (PASTE_END.size() - 1));
                return refuse_paste(t, TermPasteDrop::TO_END);
            }
            if (clock_now_ms() - t.input_at < PASTE_QUIET_MS)
                return Paste::WAIT;
            in.erase(0, PASTE_BEGIN.size());  // no end came: the rest counts as typed
            return Paste::NONE;
        }
        name = in.substr(PASTE_BEGIN.size(), e - PASTE_BEGIN.size());
        in.erase(0, e + PASTE_END.size());
    } else if (in.size() > 12 && in.find('\x1b') == std::string::npos &&
               std::all_of(in.begin(), in.end(),
                           [](char c) { return uint8_t(c) >= 0x20 || c == '\r' || c == '\n'; })) {
        name = in;
        in.clear();
    } else {
        return Paste::NONE;
    }
    while (!name.empty() && (name.back() == '\r' || name.back() == '\n' || name.back() == ' '))
        name.pop_back();
    if (name.size() > PASTE_NAME_MAX)
        return refuse_paste(t, bracketed ? TermPasteDrop::NONE : TermPasteDrop::TO_QUIET);
    return Paste::NAME;
}

}  // namespace

void term_poll_console(Term& t)
{
    if (!t.con || t.pending_key >= 0 || (t.input_ended && t.con->pending.empty()))
        return;
    // Take in what has arrived, without waiting.
    pollfd p{t.con->in_fd, POLLIN, 0};
    if (t.con->pending.size() < 4096 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buf[512];
        ssize_t n = ::read(t.con->in_fd, buf, sizeof buf);
        if (n > 0) {
            t.con->pending.append(buf, size_t(n));
            t.input_at = clock_now_ms();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            t.input_ended = true;  // from now on only the link and the port are watched
        }
    }
    if (drop_paste_rest(t) || t.con->pending.empty())
        return;
    std::string name;
    switch (take_paste(t, name)) {
    case Paste::WAIT:
    case Paste::REFUSED: return;
    case Paste::NAME:
        if (!name.empty() && uint8_t(name[0]) < 0x80) {
            term_out(t, "\n");
            con_set_color(*t.con, CON_NORMAL);
            term_send_by_type(t, name);
            term_new_line(t);
        }
        return;
    case Paste::NONE: break;
    }
    ConKey k;
    if (con_read_key(*t.con, &k, 0))
        term_handle_key(t, k);
}

bool term_claimed(Term& t, uint32_t peer, uint32_t msg, int number)
{
    bool ok = false;
    int32_t r = link_send(*t.link, peer, msg, uint32_t(number), 0, t.claim_timeout_ms, &ok);
    return ok && r > 0;
}

bool term_reopen(Term& t)
{
    bool first = true;
    while (!com_open(t.pc, t.tl.port, t.tl.baud)) {
        if (t.quit || term_signalled())
            return false;
        if (first && t.con)
            term_printf(t, "\nwaiting for COM%d ...", t.tl.port);
        first = false;
        term_sleep(t, 500);
        term_poll_console(t);
        t.pending_key = -1;
    }
    term_show_title(t);
    return true;
}

void term_handover_check(Term& t)
{
    if (!t.link)
        return;
    // Both peers from one look at the link's windows (the first of each title), kept while
    // the link's list stays the same: an idle terminal does not read the registry each pass.
    TermPeers& p = t.peers;
    const uint64_t stamp = link_list_stamp(*t.link);
    const uint64_t now = clock_now_ms();
    if (stamp == 0 || stamp != p.stamp || now - p.looked_ms >= TERM_PEERS_LOOK_MS) {
        p = TermPeers{.stamp = stamp, .looked_ms = now};
        for (const LinkEndpoint& ep : link_list(*t.link)) {
            if (!p.editor && link_title_matches(ep.title, LinkMatch::PREFIX, EDITOR_TITLE))
                p.editor = ep.handle;
            if (!p.preview && link_title_matches(ep.title, LinkMatch::EQUALS, PREVIEW_TITLE))
                p.preview = ep.handle;
        }
    }
    const uint32_t editor = p.editor, preview = p.preview;
    auto hold_off = [&](uint32_t peer, int title) {
        com_close(t.pc);
        term_show_title(t, title);
        while (link_alive(*t.link, peer) && term_claimed(t, peer, PORT_MSG_CLAIM, t.tl.port) &&
               !t.quit && !term_signalled())
            term_sleep(t, 100);
        term_reopen(t);
        discard_input(t);
        com_drain(t.pc);
    };
    if (preview) {
        if (term_to_sim(t)) {
            if (t.tl.sim_ini_index >= 0 &&
                term_claimed(t, preview, PORT_MSG_CLAIM_SIM, t.tl.sim_ini_index)) {
                term_show_title(t, TITLE_CLOSED_HARDCOPY_SIM);
                while (link_alive(*t.link, preview) &&
                       term_claimed(t, preview, PORT_MSG_CLAIM_SIM, t.tl.sim_ini_index) &&
                       !t.quit && !term_signalled())
                    term_sleep(t, 100);
                discard_input(t);
                term_show_title(t);
            }
        } else if (term_claimed(t, preview, PORT_MSG_CLAIM, t.tl.port)) {
            hold_off(preview, TITLE_CLOSED_HARDCOPY);
        }
    }
    if (editor && !term_to_sim(t) && term_claimed(t, editor, PORT_MSG_CLAIM, t.tl.port))
        hold_off(editor, TITLE_CLOSED_COMPILER);
}

void term_select_address(Term& t, int address)
{
    ModuleLink& ml = term_module_link(t);
    std::string name;
    if (!module_link_select(ml, address, &name)) {
        term_printf(t, "error, no module found with address %d\n", address);
        return;
    }
    term_printf(t, "ok, selected address %d:  ", address);
    if (t.con)
        con_set_color(*t.con, CON_BRIGHT);
    term_printf(t, "%s\n", term_visible(name).c_str());
    if (t.con)
        con_set_color(*t.con, CON_NORMAL);
}

int term_scan(Term& t)
{
    term_out(t, "\n");
    if (t.pc.protocol == PROTOCOL_RAW) {
        term_out(t, "\nscaning RS485 address only possible with Smallprotocol!\n");
        return 0;
    }
    term_out(t, "\nScanning RS485 Addresses (press any key to abort):\n");
    ModuleLink& ml = term_module_link(t);
    ModuleScanOptions scan;
    // A key press ends the scan (the key is taken).
    scan.cancel = [&t] {
        if (!t.con || t.input_ended || !con_in_is_terminal(*t.con) || !con_key_available(*t.con, 0))
            return false;
        ConKey k;
        con_read_key(*t.con, &k, 0);
        return true;
    };
    scan.last = 255;  // every address the select frame can carry
    scan.retries = 1;
    scan.settle_ms = 100;
    scan.probing = [&t](int a) { term_printf(t, "\raddress %3d:  ", a); };
    scan.found = [&t](int, const std::string& name) {
        if (t.con)
            con_set_color(*t.con, CON_BRIGHT);
        term_printf(t, "%s\n", term_visible(name).c_str());
        if (t.con)
            con_set_color(*t.con, CON_NORMAL);
    };
    const std::vector<ModuleScanHit> hits = module_link_scan(ml, scan);
    const int first = hits.empty() ? -1 : hits.front().address;
    term_printf(t, "\rfound %zu modules\n", hits.size());
    if (first >= 0 && module_link_select(ml, first))
        term_printf(t, "select first module with address %d\n", first);
    return first;
}

namespace {

// The most of a simulator's output read in one pass (four bytes a message).
constexpr int TERM_SIM_READ_MAX = 256;

// The simulator's output, and one key of its key buffer a pass: sent on in the next pass
// like a key typed here.
void term_sim_receive(Term& t)
{
    ModuleLink& ml = term_module_link(t);
    t.last_rx = 0;
    if (!ml.sim)
        return;
    uint8_t buf[TERM_SIM_READ_MAX];
    const int n = module_link_read(ml, buf, int(sizeof buf));
    for (int i = 0; i < n; ++i)
        term_ring_put(t, buf[i]);
    t.last_rx = std::max(n, 0);
    if (n < 0 || ml.sim_keys == 0)
        return;
    bool ok = false;
    const int32_t key =
        link_send(*ml.link, ml.sim, PIPE_MSG_READ_KEY, 0, t.self, t.claim_timeout_ms, &ok);
    --ml.sim_keys;
    if (ok && key >= 0) {
        t.pending_key = key & 0xFF;
        t.pending_typed = false;
    }
}

}  // namespace

void term_pass(Term& t)
{
    if (!t.quit && !t.alt_entry)
        term_poll_console(t);
    else if (t.alt_entry)
        term_poll_console(t);
    t.pass = (t.pass + 1) % 6;
    if (t.pass % 2 == 1)
        term_handover_check(t);

    const uint64_t now = clock_now_ms();
    const bool idle = ask_pace_idle(t.pace, now);
    if (t.pending_key >= 0) {
        term_send_key(t, t.pending_key, t.pending_typed);
        t.pending_key = -1;
        ask_pace_active(t.pace, now);
    }

    int waiting = 0;
    if (!term_to_sim(t) && com_is_open(t.pc)) {
        // Raw: everything waiting, every pass. In a protocol the module is asked on the
        // first of six passes (each pass of an idle terminal), or at once again while it
        // keeps sending full packets.
        if (t.pc.protocol == PROTOCOL_RAW || t.pass == 0 || idle || t.last_rx > 63) {
            std::vector<uint8_t> buf(t.pc.protocol == PROTOCOL_RAW ? TERM_RING_SIZE : SP_SHORT_MAX);
            ModuleLink& ml = term_module_link(t);
            const int n = module_link_read(ml, buf.data(), int(buf.size()));
            for (int i = 0; i < n; ++i)
                term_ring_put(t, buf[size_t(i)]);
            t.last_rx = std::max(n, 0);
            if (n < 0 && link_error_lost(ml.last))
                t.port_lost = true;  // opened again once the display is idle
        }
        waiting = com_is_open(t.pc) ? int(com_waiting(t.pc)) : 0;
    } else if (term_to_sim(t)) {
        term_sim_receive(t);
    }
    bool console_pending =
        t.con && (!t.con->pending.empty() || (!t.input_ended && con_key_available(*t.con, 0)));
    if (t.last_rx > 0 || console_pending || waiting > 0)
        ask_pace_active(t.pace, now);
    if (t.ring.count() == 0) {
        if (!console_pending && waiting <= 0) {
            if (t.items_left == 0)
                term_read_size(t);
            if (idle)
                term_idle_wait(t, t.pace.idle_ms);
            else
                term_sleep(t, 10);
            if (t.port_lost || (com_is_open(t.pc) && com_removed(t.pc))) {
                t.port_lost = false;
                term_show_title(t, TITLE_DISCONNECTED);
                ++t.disconnects;
                while (!com_open(t.pc, t.tl.port, t.tl.baud)) {
                    term_sleep(t, 100);
                    term_poll_console(t);
                    t.pending_key = -1;
                    if (t.quit || term_signalled())
                        return;
                }
                term_show_title(t);
            }
        } else if (waiting > 0) {
            term_sleep(t, 1);
        }
    } else if (t.ring.count() > size_t(t.items_per_screen)) {
        t.ring.skip(t.ring.count() - size_t(t.items_per_screen));
        if (t.last_rx < 64)
            term_sleep(t, 1);
        if (t.con)
            con_set_color(*t.con, CON_BRIGHT);
        term_show_byte(t, uint8_t(term_ring_get(t)));
    } else {
        if (waiting <= 0) {
            if (t.con)
                con_set_color(*t.con, CON_BRIGHT);
            int n = t.items_per_line - t.items_per_line / 6;
            for (int i = 0; i < n && t.ring.count() > 0; ++i)
                term_show_byte(t, uint8_t(term_ring_get(t)));
        }
        if (t.last_rx < 64)
            term_sleep(t, 1);
    }
}

int term_loop(Term& t)
{
    while (!t.quit && !term_signalled()) {
        term_pass(t);
        if (t.title_code == TITLE_DISCONNECTED && (t.quit || term_signalled()))
            return 1;  // ended while the adapter was gone: still a normal end
    }
    return 1;
}
