#include "term_keys.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "platform/path.h"
#include "seriallink/com_link.h"
#include "term_display.h"
#include "term_glyphs.h"
#include "term_hardcopy.h"
#include "term_loop.h"
#include "term_send.h"
#include "term_stop.h"

namespace {

int fkey(const ConKey& k)
{
    if (k.vk >= CON_VK_F1 && k.vk < CON_VK_F1 + 12)
        return k.vk - CON_VK_F1 + 1;
    return 0;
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

// The terminal keeps the rate the port took: a rate it refuses is named, and the port stays
// at the one it has. Without an open port the rate is only kept: a simulator's, or the one a
// port that has gone (or is lent) opens at when it comes back; the title goes on saying what
// is, and names the rate once the port has taken it.
void set_baud_key(Term& t, int rate)
{
    if (rate == t.tl.baud)
        return;
    if (com_is_open(t.pc)) {
        if (!com_set_baud(t.pc, rate)) {
            term_printf(t, "\n%s: stays at %d baud", term_rate_failure(t.pc, rate).c_str(),
                        t.pc.baud);
            term_new_line(t);
        }
        t.tl.baud = t.pc.baud;
    } else {
        t.tl.baud = rate;
    }
    term_show_title(t, t.title_code);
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
        if (com_is_open(t.pc)) {
            TermStopScope stop(t, TermStopBy::STOP_KEYS);  // a silent module is asked long
            l.module_kind = module_link_name(term_module_link(t), l.module_name);
        }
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
    const uint32_t preview = term_viewer_window(t);
    if (!preview) {
        if (!term_hardcopy(t))
            term_out(t, "\nERROR: no Zolt/LOM found! ");
        term_discard_input(t);
        term_show_help(t, HELP_PLAIN);
        term_show_title(t);
        return;
    }
    if (!term_to_sim(t))
        term_hand_to_viewer(t, preview);
    else
        term_hardcopy_sim_on_com(t);  // the viewer reads any other simulator itself
}

// ALT+# starts a code: digits, then Enter sends its low byte; any other key cancels (and is
// handled as itself). True when the key was taken.
bool alt_code_key(Term& t, const ConKey& k)
{
    const bool alt = k.mods & CON_ALT, ctrl = k.mods & CON_CTRL;
    if (t.alt_entry) {
        if (!alt && !ctrl && k.ch >= '0' && k.ch <= '9') {
            t.alt_value = std::min(t.alt_value * 10 + (k.ch - '0'), 99999);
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
    return false;
}

// SHIFT+F1..F8: display mode, code table, handshake, the two protocols.
bool shift_fkey(Term& t, int f)
{
    TermLink& l = t.tl;
    switch (f) {
    case 1:
    case 2:
    case 3:
    case 4:
        l.mode = f - 1;
        term_show_title(t);
        term_new_line(t);
        return true;
    case 5:
        l.code_table = !l.code_table;
        term_show_title(t);
        return true;
    case 6:
        if (l.port_row >= 0 && l.ports.rows[size_t(l.port_row)].handshake_allowed) {
            t.pc.protocol = PROTOCOL_RAW;
            t.pc.handshake = !t.pc.handshake;
            if (com_is_open(t.pc))
                com_set_handshake(t.pc, t.pc.handshake);
            term_show_title(t);
        }
        return true;
    case 7: toggle_protocol(t, PROTOCOL_SHORT); return true;
    case 8: toggle_protocol(t, PROTOCOL_SMALL); return true;
    default: return false;
    }
}

// CTRL+F2: the hardcopy's path and name.
void hardcopy_name_key(Term& t)
{
    term_out(t, "\n");
    std::string name =
        prompt(t, "Hardcopy path/name...: ", t.tl.hardcopy_base + ".bmp").value_or("");
    if (!name.empty())
        t.tl.hardcopy_base = path_change_extension(name, "");
    term_new_line(t);
}

// CTRL+F6: selects the RS-485 address typed (small protocol only).
void address_key(Term& t)
{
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
}

// CTRL+F8 sends the last file again, CTRL+F9 the file named (which becomes the last).
void send_file_key(Term& t, bool again)
{
    TermLink& l = t.tl;
    if (again && l.last_file.empty())
        return;
    term_out(t, "\n");
    if (again) {
        term_send_by_type(t, l.last_file);
    } else {
        std::string name = prompt(t, "Choose File to send: ", l.last_file).value_or("");
        if (!name.empty() && term_send_by_type(t, name) != TermSent::NO_FILE)
            l.last_file = name;
    }
    term_new_line(t);
}

// CTRL+F1..F10: hardcopy, its name, the clock, RS-485, sending files, capture.
bool ctrl_fkey(Term& t, int f)
{
    switch (f) {
    case 1: hardcopy_key(t); return true;
    case 2: hardcopy_name_key(t); return true;
    case 4: term_set_clock(t); return true;
    case 6: address_key(t); return true;
    case 7:
        term_scan(t);
        term_new_line(t);
        return true;
    case 8: send_file_key(t, true); return true;
    case 9: send_file_key(t, false); return true;
    case 10: toggle_capture(t); return true;
    default: return false;
    }
}

// ALT with a digit (or 'A'): the rates, the three highest only where the port takes them.
bool baud_key(Term& t, const ConKey& k)
{
    static const struct {
        char key;
        int rate;
        bool high;
    } BAUD[] = {{'1', 1200, false},  {'2', 2400, false},  {'4', 4800, false},  {'9', 9600, false},
                {'0', 19200, false}, {'8', 38400, false}, {'7', 57600, false}, {'5', 115200, false},
                {'3', 230400, true}, {'6', 460800, true}, {'A', 921600, true}};
    for (const auto& b : BAUD)
        if (k.ch == uint8_t(b.key)) {
            if (!b.high || t.tl.high_rate)
                set_baud_key(t, b.rate);
            return true;
        }
    return false;
}

}  // namespace

bool term_handle_key(Term& t, const ConKey& k)
{
    const bool shift = k.mods & CON_SHIFT, ctrl = k.mods & CON_CTRL, alt = k.mods & CON_ALT;
    const int f = fkey(k);
    if (alt_code_key(t, k))
        return true;
    if (f == 12) {  // cycles the help lines a modifier key would show
        term_show_help(t, (t.help + 1) % 4);
        return true;
    }
    if (f && alt) {
        if (f == 4)
            t.quit = true;
        return true;
    }
    if (f && shift && !ctrl)
        return shift_fkey(t, f);
    if (f && ctrl)
        return ctrl_fkey(t, f);
    if (f && f <= 10) {
        t.pending_key = f == 10 ? 0 : f;
        t.pending_typed = false;
        return true;
    }
    if (alt && !ctrl)
        return baud_key(t, k);
    if (k.ch || (k.vk == ' ' && ctrl)) {
        t.pending_key = k.ch;
        t.pending_typed = true;
        return true;
    }
    return false;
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
    // A module that does not take the key keeps it for a while: ALT+F4 ends that wait, the
    // keys typed meanwhile wait their turn.
    TermStopScope quit(t, TermStopBy::ALT_F4);
    bool ok = true;
    for (int i = 0; ok && i < n; ++i)  // one byte a message or packet
        ok = module_link_send(ml, {bytes + i, 1});
    if (!ok && !sim && !quit.stopped()) {
        term_out(t, t.pc.protocol == PROTOCOL_RAW ? "\nTimeout/CTS?" : "\nTimeout?");
        term_discard_input(t);
        term_new_line(t);
    }
}

void term_select_address(Term& t, int address)
{
    ModuleLink& ml = term_module_link(t);
    std::string name;
    TermStopScope stop(t, TermStopBy::STOP_KEYS);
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
    // A key press ends the scan, also while an address is waited for (the key is taken), and
    // so does a signal.
    std::optional<TermStopScope> keys(std::in_place, t, TermStopBy::KEY_TAKEN);
    scan.cancel = [&keys] { return keys->stopped(); };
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
    keys.reset();  // the first module found is selected again, also after a key
    const int first = hits.empty() ? -1 : hits.front().address;
    term_printf(t, "\rfound %zu modules\n", hits.size());
    TermStopScope stop(t, TermStopBy::STOP_KEYS);
    if (first >= 0 && module_link_select(ml, first))
        term_printf(t, "select first module with address %d\n", first);
    return first;
}
