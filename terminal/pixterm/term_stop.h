// What ends Pixterm's waits on the port: a signal, a close request, and the keys the current
// wait takes (TermStopBy). The port's cancel asks the terminal's stop state, and its cancel
// descriptor is readable when a key or a signal comes, both set once: every wait of the link
// sleeps until the module answers, its time is up or something that may end it arrives.
// A caller sets what ends its waits for as long as they run with a TermStopScope.
#pragma once

#include <functional>
#include <string>

#include "platform/console.h"
#include "term_state.h"

// How long the module must have been quiet (not answered, not been asked) before a key ends
// the main loop's fetch: a module that is answering is not cut off in the middle of its reply.
constexpr int TERM_KEY_QUIET_MS = 100;

bool term_is_alt_f4(const ConKey& k);

// Reads the keys typed meanwhile: true at Esc or ALT+F4 (which also asks the program to end);
// the other keys are dropped.
bool term_stop_key(Term& t);

// Makes the port's cancel ask t.stop and its cancel descriptor wake for the signals and, on a
// console in raw mode, for a key. Called once, with the console set up.
void term_watch_stops(Term& t);

// The port's cancel: true when the current wait is to end (its stop state, ALT+F4 seen, a
// close request or a signal). When a scope's work is stopped, what it left on the line that
// the line has not carried is dropped there and then (com_discard_output, noted in t.stop):
// the rest of what a stop stopped never goes out later. The scope's words for the stop are
// written at that moment.
bool term_stop_asked(Term& t);

// True when the program is to end: a signal, a close request or ALT+F4 (also typed meanwhile,
// which is then taken in). Ends even the wait for a packet in flight at a stop, which Esc
// leaves to settle (ModuleLink::settle_abort).
bool term_end_asked(Term& t);

// What ends the fill that completes the command a stopped send left the module in
// (module_link_complete_record's abort): the program's end asked anew since the send ended
// (ALT+F4 typed, a close request, a signal after a stop by a key; a second signal ends the
// program by itself). Keys typed meanwhile are dropped: none reaches the module afterwards.
std::function<bool()> term_fill_abort(Term& t);

// For its lifetime the waits on the port end as `by` says; once stopped, every further wait
// in it ends at once. Scopes nest: a stop inside one stops the outer one too.
class TermStopScope {
public:
    TermStopScope(Term& t, TermStopBy by);
    ~TermStopScope();
    TermStopScope(const TermStopScope&) = delete;
    TermStopScope& operator=(const TermStopScope&) = delete;

    // True once stopped (asked now); it stays so.
    bool stopped();
    // Words written the moment the scope's work is stopped, so that the key is answered at
    // once (a packet on its way still settles afterwards); said() tells whether they were.
    void on_stop(std::string words);
    bool said() const;

private:
    Term& t_;
    TermStop outer_;
};
