// The waits on the port that the user may stop from the console: a hardcopy, a file send,
// the module's name at start. While one runs, Esc stops it, ALT+F4 stops it and ends the
// program; a signal or a close request stops it too.
#pragma once

#include <functional>

#include "platform/console.h"
#include "term_state.h"

bool term_is_alt_f4(const ConKey& k);

// Reads the keys typed meanwhile: true at Esc or ALT+F4 (which also asks the program to end);
// the other keys are dropped.
bool term_stop_key(Term& t);

// For its lifetime every wait on the port ends at once when the user stops it: the waits ask
// each tick, since the keys are typed on the console, not on the port's wake-up descriptor.
// The port's own cancel (a signal) and descriptor come back at the end.
class TermStopWatch {
public:
    explicit TermStopWatch(Term& t);
    ~TermStopWatch();
    TermStopWatch(const TermStopWatch&) = delete;
    TermStopWatch& operator=(const TermStopWatch&) = delete;

    // True once stopped; it stays so.
    bool stopped();

private:
    Term& t_;
    std::function<bool()> before_;
    int before_fd_;
    bool stopped_ = false;
};
