#include "term_loop.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "term_display.h"
#include "term_send.h"
#include "term_stop.h"

namespace {

constexpr const char* EDITOR_TITLE = "LomEditor";
constexpr const char* PREVIEW_TITLE = "Preview (QV Hardcopy)";

}  // namespace

void term_discard_input(Term& t)
{
    if (!t.con)
        return;
    ConKey k;
    while (con_key_available(*t.con, 0) && con_read_key(*t.con, &k, 0) == ConRead::KEY) {
    }
    t.con->pending.clear();
}

bool term_signalled()
{
    return signal_noted() != 0;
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

void term_take_input(Term& t)
{
    if (!t.con || t.input_ended)
        return;
    pollfd p{t.con->in_fd, POLLIN, 0};
    if (t.con->pending.size() < 4096 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
        char buf[512];
        ssize_t n = ::read(t.con->in_fd, buf, sizeof buf);
        if (n > 0) {
            t.con->pending.append(buf, size_t(n));
            t.input_at = clock_now_ms();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            t.input_ended = true;  // from now on only the link and the port are watched
            if (t.wake && t.wake_keys)
                t.wake->remove(t.con->in_fd);  // it would stay readable for good
            t.wake_keys = false;
        }
    }
}

void term_poll_console(Term& t)
{
    if (!t.con || t.pending_key >= 0 || (t.input_ended && t.con->pending.empty()))
        return;
    term_take_input(t);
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
    if (con_read_key(*t.con, &k, 0) == ConRead::KEY)
        term_handle_key(t, k);
}

bool term_claimed(Term& t, uint32_t peer, uint32_t msg, int number)
{
    bool ok = false;
    int32_t r = link_send(*t.link, peer, msg, uint32_t(number), 0, t.claim_timeout_ms, &ok);
    return ok && r > 0;
}

namespace {

// Opens the port again at the terminal's rate: the line it had, never a pseudo-terminal that
// got its name since (com_reopen). A port that is back but does not take a rate chosen while
// it was closed keeps the one it ran at (`running`), and says so.
bool open_again(Term& t, int running)
{
    if (com_reopen(t.pc, t.tl.port, t.tl.baud))
        return true;
    if (t.pc.last != LinkError::SETUP || t.tl.baud == running || running <= 0)
        return false;
    term_printf(t, "\n%s: stays at %d baud", term_rate_failure(t.pc, t.tl.baud).c_str(), running);
    term_new_line(t);
    t.tl.baud = running;
    return com_reopen(t.pc, t.tl.port, t.tl.baud);
}

}  // namespace

bool term_reopen(Term& t)
{
    bool first = true;
    const int running = t.pc.baud;
    while (!open_again(t, running)) {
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

uint32_t term_viewer_window(Term& t)
{
    return t.link ? app_find_window(*t.link, LinkMatch::EQUALS, PREVIEW_TITLE) : 0;
}

namespace {

// The port is closed: waits while the peer is there and still claims it, then opens it
// again and drops what was typed and what waits on the line meanwhile.
void term_wait_port_back(Term& t, uint32_t peer)
{
    while (link_alive(*t.link, peer) && term_claimed(t, peer, PORT_MSG_CLAIM, t.tl.port) &&
           !t.quit && !term_signalled())
        term_sleep(t, 100);
    term_reopen(t);
    term_discard_input(t);
    com_drain(t.pc);
}

}  // namespace

void term_hand_to_viewer(Term& t, uint32_t preview)
{
    com_close(t.pc);
    term_show_title(t, TITLE_CLOSED_HARDCOPY);
    link_send(*t.link, preview, HC_MSG_START, uint32_t(t.tl.port), uint32_t(t.tl.baud),
              t.claim_timeout_ms);
    term_sleep(t, 500);
    term_wait_port_back(t, preview);
}

void term_handover_check(Term& t)
{
    if (!t.link)
        return;
    // Both peers from one look at the link's windows (the first of each title), kept while
    // the link's list stays the same: an idle terminal does not read the registry each pass.
    uint32_t editor = 0, preview = 0;
    for (const LinkEndpoint& ep : link_list_cached(*t.link, t.peers.windows)) {
        if (!editor && link_title_matches(ep.title, LinkMatch::PREFIX, EDITOR_TITLE))
            editor = ep.handle;
        if (!preview && link_title_matches(ep.title, LinkMatch::EQUALS, PREVIEW_TITLE))
            preview = ep.handle;
    }
    auto hold_off = [&](uint32_t peer, int title) {
        com_close(t.pc);
        term_show_title(t, title);
        term_wait_port_back(t, peer);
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
                term_discard_input(t);
                term_show_title(t);
            }
        } else if (term_claimed(t, preview, PORT_MSG_CLAIM, t.tl.port)) {
            hold_off(preview, TITLE_CLOSED_HARDCOPY);
        }
    }
    if (editor && !term_to_sim(t) && term_claimed(t, editor, PORT_MSG_CLAIM, t.tl.port))
        hold_off(editor, TITLE_CLOSED_COMPILER);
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

namespace {

// What the module on the port sent: raw, everything waiting, every pass; in a protocol the
// module is asked on the first of six passes (each pass of an idle terminal), or at once
// again while it keeps sending full packets. A key typed meanwhile ends the asking once the
// module has been quiet for a moment (the key is the next pass's); keys typed before are
// handled first. The bytes still waiting at the port.
int port_receive(Term& t, bool idle)
{
    const bool raw = t.pc.protocol == PROTOCOL_RAW;
    if ((raw || t.pass == 0 || idle || t.last_rx > 63) &&
        (raw || (t.con == nullptr || t.con->pending.empty()))) {
        std::vector<uint8_t> buf(raw ? TERM_RING_SIZE : SP_SHORT_MAX);
        ModuleLink& ml = term_module_link(t);
        int n = 0;
        {
            TermStopScope keys(t, TermStopBy::KEY_KEPT);
            n = module_link_read(ml, buf.data(), int(buf.size()));
        }
        for (int i = 0; i < n; ++i)
            term_ring_put(t, buf[size_t(i)]);
        t.last_rx = std::max(n, 0);
        if (n < 0 && link_error_lost(ml.last))
            t.port_lost = true;  // opened again once the display is idle
    }
    return com_is_open(t.pc) ? int(com_waiting(t.pc)) : 0;
}

// A port that has gone is opened again, the title saying so meanwhile, until it opens or
// the program ends.
void reconnect_lost_port(Term& t)
{
    if (!t.port_lost && !(com_is_open(t.pc) && com_removed(t.pc)))
        return;
    t.port_lost = false;
    term_show_title(t, TITLE_DISCONNECTED);
    ++t.disconnects;
    const int running = t.pc.baud;
    while (!open_again(t, running)) {
        term_sleep(t, 100);
        term_poll_console(t);
        t.pending_key = -1;
        if (t.quit || term_signalled())
            return;
    }
    term_show_title(t);
}

// Nothing to show: waits (longer once the terminal has been left alone), unless keys or
// port bytes are already there.
void rest(Term& t, bool idle, bool console_pending, int waiting)
{
    if (console_pending || waiting > 0) {
        if (waiting > 0)
            term_sleep(t, 1);
        return;
    }
    if (t.items_left == 0)
        term_read_size(t);
    if (idle)
        term_idle_wait(t, t.pace.idle_ms);
    else
        term_sleep(t, 10);
    reconnect_lost_port(t);
}

// Shows what the ring holds: never more than a screenful (older bytes are dropped), up to
// most of a line a pass while the port is quiet.
void show_received(Term& t, int waiting)
{
    if (t.ring.count() > size_t(t.items_per_screen)) {
        t.ring.skip(t.ring.count() - size_t(t.items_per_screen));
        if (t.last_rx < 64)
            term_sleep(t, 1);
        if (t.con)
            con_set_color(*t.con, CON_BRIGHT);
        term_show_byte(t, uint8_t(term_ring_get(t)));
        return;
    }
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

}  // namespace

void term_pass(Term& t)
{
    if (!t.quit || t.alt_entry)
        term_poll_console(t);
    if (t.quit)
        return;  // ALT+F4, a close request: nothing more is asked or sent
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
    if (!term_to_sim(t) && com_is_open(t.pc))
        waiting = port_receive(t, idle);
    else if (term_to_sim(t))
        term_sim_receive(t);
    const bool console_pending =
        t.con && (!t.con->pending.empty() || (!t.input_ended && con_key_available(*t.con, 0)));
    if (t.last_rx > 0 || console_pending || waiting > 0)
        ask_pace_active(t.pace, now);
    if (t.ring.count() == 0)
        rest(t, idle, console_pending, waiting);
    else
        show_received(t, waiting);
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
