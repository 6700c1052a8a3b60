#include "term_state.h"

#include <array>
#include <cstdarg>
#include <poll.h>

#include "platform/clock.h"
#include "platform/signals.h"
#include "seriallink/com_link.h"
#include "platform/text_format.h"
#include "term_stop.h"

Term::Term() : pc(port_config_make(TERM_LINK))
{
    pc.protocol = PROTOCOL_RAW;
    pc.cts_limit = settings.timeout;
    for (int i = 0; i < 256; ++i)
        settings.codes[size_t(i)] = uint8_t(i);
    now = [] {
        std::time_t s = std::time(nullptr);
        std::tm tm{};
        localtime_r(&s, &tm);
        return tm;
    };
}

void term_out(Term& t, std::string_view text)
{
    if (!text.empty())
        t.line_open = text.back() != '\n';
    if (t.capture)
        t.capture->append(text);
    if (t.con)
        con_write(*t.con, text);
}

void term_printf(Term& t, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = text_vformat(fmt, ap);
    va_end(ap);
    term_out(t, text);
}

void term_sleep(Term& t, int ms)
{
    if (t.link)
        link_pump(*t.link, ms);
    else
        clock_sleep_ms(uint32_t(ms));
}

void term_idle_wait(Term& t, int ms)
{
    // The signals' descriptor too: a signal that comes after the loop's last look still ends
    // the wait at once.
    std::array<pollfd, 4> fds{};
    nfds_t n = 0;
    if (signal_noted())
        return;
    // The port's wake-up descriptor holds the signals' one, and the console's when keys are
    // read from it.
    if (t.wake && t.wake->fd() >= 0)
        fds[n++] = {t.wake->fd(), POLLIN, 0};
    else if (const int fd = signal_fd(); fd >= 0)
        fds[n++] = {fd, POLLIN, 0};
    if (t.link)
        fds[n++] = {link_poll_fd(*t.link), POLLIN, 0};
    if (t.con && !t.input_ended && !t.wake_keys)
        fds[n++] = {t.con->in_fd, POLLIN, 0};
    if (!term_to_sim(t) && com_is_open(t.pc) && t.pc.protocol == PROTOCOL_RAW && t.pc.dev.fd >= 0)
        fds[n++] = {t.pc.dev.fd, POLLIN, 0};
    if (n > 0)
        poll(fds.data(), n, ms);
    else
        clock_sleep_ms(uint32_t(ms));
    if (t.link)
        link_dispatch(*t.link);
}

bool term_to_sim(const Term& t)
{
    return t.tl.port < 1;
}

uint32_t term_sim_window(Term& t)
{
    if (!t.link || t.tl.sim_dest < 0 || t.tl.sim_dest >= int(t.tl.sims.size()))
        return 0;
    return link_find_class(*t.link, t.tl.sims[size_t(t.tl.sim_dest)]);
}

ModuleLink& term_module_link(Term& t)
{
    TermDest& d = t.dest;
    const bool sim = term_to_sim(t);
    if (!d.made || d.to_sim != sim || d.sim_dest != t.tl.sim_dest || d.link != t.link) {
        d.ml = ModuleLink{};
        d.ml.pause = [&t](int ms) { term_sleep(t, ms); };
        // Esc leaves a packet in flight to settle (it counts when the module takes it); the
        // program's end does not wait for it.
        d.ml.settle_stopped = true;
        d.ml.settle_abort = [&t] { return term_end_asked(t); };
        // What the line's note could not do is said on a line of its own; the work goes on.
        d.ml.notice = [&t](const std::string& text) { term_printf(t, "\n%s\n", text.c_str()); };
        if (sim)
            d.ml.link = t.link;
        else
            d.ml.pc = &t.pc;
        d.made = true;
        d.to_sim = sim;
        d.sim_dest = t.tl.sim_dest;
        d.link = t.link;
        d.looked_up_ms = 0;
    }
    ModuleLink& ml = d.ml;
    ml.asking = t.self;
    ml.read_timeout_ms = t.claim_timeout_ms;
    ml.read_attempts = 0;
    if (ml.link && (ml.sim == 0 || link_error_lost(ml.last))) {
        const uint64_t now = clock_now_ms();
        if (d.looked_up_ms == 0 || now - d.looked_up_ms >= TERM_SIM_LOOKUP_MS) {
            d.looked_up_ms = now;
            ml.sim = term_sim_window(t);
            ml.last = LinkError::NONE;
        }
    }
    return ml;
}
