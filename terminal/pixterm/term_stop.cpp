#include "term_stop.h"

#include <utility>

#include "term_loop.h"

bool term_is_alt_f4(const ConKey& k)
{
    return k.vk == CON_VK_F1 + 3 && (k.mods & CON_ALT);
}

bool term_stop_key(Term& t)
{
    if (!t.con || !t.con->raw || t.input_ended)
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

TermStopWatch::TermStopWatch(Term& t)
    : t_(t), before_(std::move(t.pc.cancel)), before_fd_(std::exchange(t.pc.cancel_fd, -1))
{
    t_.pc.cancel = [this] { return stopped(); };
}

TermStopWatch::~TermStopWatch()
{
    t_.pc.cancel = std::move(before_);
    t_.pc.cancel_fd = before_fd_;
}

bool TermStopWatch::stopped()
{
    if (!stopped_)
        stopped_ = t_.quit || term_signalled() || term_stop_key(t_);
    return stopped_;
}
