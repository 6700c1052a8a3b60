#include "term_stop.h"

#include "platform/clock.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "term_loop.h"

namespace {

// Keys are read from a console in raw mode only: a file or a pipe as input types none.
bool keys_readable(const Term& t)
{
    return t.con && t.con->raw && !t.input_ended;
}

// ALT+F4 among what was typed meanwhile (taken in, not taken away): the program is to end.
bool alt_f4_typed(Term& t)
{
    if (!keys_readable(t))
        return false;
    term_take_input(t);
    std::string_view rest = t.con->pending;
    ConKey k;
    while (!rest.empty()) {
        const size_t n = con_decode_key(rest, true, &k);
        if (n == 0)
            break;  // the start of a sequence still coming
        if (term_is_alt_f4(k))
            return t.quit = true;
        rest.remove_prefix(n);
    }
    return false;
}

// A key is waiting and the module has said nothing and been asked nothing for a moment.
bool key_while_quiet(Term& t)
{
    TermStop& s = t.stop;
    const uint64_t now = clock_now_ms();
    if (t.pc.received != s.received) {
        s.received = t.pc.received;
        s.active_at = now;
    }
    if (!keys_readable(t) || !con_key_available(*t.con, 0))
        return false;
    return now - s.active_at >= uint64_t(TERM_KEY_QUIET_MS);
}

// Any key ends the wait and is taken; ALT+F4 also ends the program.
bool key_taken(Term& t)
{
    if (!keys_readable(t) || !con_key_available(*t.con, 0))
        return false;
    ConKey k;
    if (con_read_key(*t.con, &k, 0) == ConRead::KEY && term_is_alt_f4(k))
        t.quit = true;
    return true;
}

bool asked_by_keys(Term& t)
{
    switch (t.stop.by) {
    case TermStopBy::END: return false;
    case TermStopBy::ALT_F4: return alt_f4_typed(t);
    case TermStopBy::KEY_KEPT: return key_while_quiet(t);
    case TermStopBy::KEY_TAKEN: return key_taken(t);
    case TermStopBy::STOP_KEYS: return term_stop_key(t);
    }
    return false;
}

}  // namespace

bool term_is_alt_f4(const ConKey& k)
{
    return k.vk == CON_VK_F1 + 3 && (k.mods & CON_ALT);
}

bool term_stop_key(Term& t)
{
    if (!keys_readable(t))
        return false;
    ConKey k;
    while (con_key_available(*t.con, 0) && con_read_key(*t.con, &k, 0) == ConRead::KEY) {
        if (term_is_alt_f4(k))
            t.quit = true;
        if (k.vk == CON_VK_ESCAPE || t.quit)
            return true;
    }
    return false;
}

bool term_stop_asked(Term& t)
{
    TermStop& s = t.stop;
    if (s.stopped)
        return true;
    if (!t.quit && !term_signalled() && !asked_by_keys(t))
        return false;
    if (s.by == TermStopBy::END)
        return true;  // the program ends (a signal's rest is dropped as it closes the port)
    // Stopped now: what the stopped work left on the line goes no further. What is sent
    // afterwards (a rate set back, say) goes out whole.
    s.stopped = true;
    if (com_is_open(t.pc)) {
        s.dropped_counted = com_output_counted(t.pc);
        s.dropped = com_discard_output(t.pc);
        t.keep_line = t.keep_line || term_signalled();
    }
    if (!s.say.empty()) {
        term_out(t, s.say);
        s.said = true;
    }
    return true;
}

bool term_end_asked(Term& t)
{
    return t.quit || term_signalled() || alt_f4_typed(t);
}

std::function<bool()> term_fill_abort(Term& t)
{
    return [&t, quit = t.quit, signalled = term_signalled()] {
        ConKey k;
        while (keys_readable(t) && con_key_available(*t.con, 0) &&
               con_read_key(*t.con, &k, 0) == ConRead::KEY)
            if (term_is_alt_f4(k))
                return t.quit = true;
        return (!quit && t.quit) || (!signalled && term_signalled());
    };
}

void term_watch_stops(Term& t)
{
    t.wake.emplace();
    t.wake->add(signal_fd());
    t.wake_keys = keys_readable(t) && t.wake->add(t.con->in_fd);
    t.pc.cancel = [&t] { return term_stop_asked(t); };
    t.pc.cancel_fd = t.wake->fd();
    // Each further attempt of an exchange asks the module anew: its answer may take a moment.
    t.pc.on_retry = [&t](int) {
        t.stop.active_at = clock_now_ms();
        return true;
    };
}

TermStopScope::TermStopScope(Term& t, TermStopBy by) : t_(t), outer_(t.stop)
{
    TermStop& s = t_.stop;
    s.by = by;
    // Inside a wait that was stopped, everything ends at once.
    s.stopped = outer_.by != TermStopBy::END && outer_.stopped;
    s.active_at = clock_now_ms();
    s.received = t_.pc.received;
    s.say.clear();
    s.said = false;
    s.dropped = -1;
    s.dropped_counted = true;
}

TermStopScope::~TermStopScope()
{
    const bool was_stopped = t_.stop.stopped;
    t_.stop = outer_;
    if (outer_.by != TermStopBy::END)
        t_.stop.stopped = outer_.stopped || was_stopped;
}

bool TermStopScope::stopped()
{
    return term_stop_asked(t_);
}

void TermStopScope::on_stop(std::string words)
{
    t_.stop.say = std::move(words);
}

bool TermStopScope::said() const
{
    return t_.stop.said;
}
