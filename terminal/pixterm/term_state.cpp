#include "term_state.h"

#include <cstdarg>

#include "platform/clock.h"
#include "platform/text_format.h"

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
