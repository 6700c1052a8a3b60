// The signals that end a program (SIGINT, SIGTERM, SIGHUP), handled in one place.
//
// Left alone, such a signal ends the program as usual, after the cleanups registered with
// signal_on_end (a console puts its terminal's settings back, say). While a SignalWatch is
// active for a signal, the signal is only noted: signal_noted() gives it and signal_fd()
// becomes readable, so that the program ends, or stops what it does, at its next safe point.
// A watch made with SignalOnce::YES notes the first of its signals only; any further one, the
// same or another, then ends the program as usual (Ctrl-C twice, SIGTERM after Ctrl-C).
//
// The console's waits for a key (platform/console.h) end when a signal is noted.
//
// Signals the program was started with ignored (a background job, nohup) stay ignored.
// The handler is the only process-wide state of the suite's programs: a signal handler can
// reach nothing else.
#pragma once

#include <initializer_list>

enum class SignalOnce { NO, YES };

class SignalWatch {
public:
    // Notes the given signals (of SIGINT, SIGTERM and SIGHUP) from now on, and forgets a
    // signal noted before.
    explicit SignalWatch(std::initializer_list<int> signals, SignalOnce once = SignalOnce::NO);
    // The signals end the program again (a noted signal stays noted).
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

private:
    unsigned mask_ = 0;
};

// The last signal a watch noted, 0 when none.
int signal_noted();
// Forgets the noted signal (and empties signal_fd).
void signal_clear();
// A descriptor that is readable while a signal is noted (for poll loops and socket
// notifiers); -1 when it could not be made.
int signal_fd();

// Ends the program by sig the usual way (the cleanups, then the signal's own action), for a
// program that noted it under a watch, stopped what it did and has cleaned up: its exit
// status is the signal's. Returns only when the signal is ignored or is no ending one.
void signal_end(int sig);

// Runs cleanup before an ending signal ends the program. The cleanup may only call
// async-signal-safe functions. At most a few cleanups; false when there is no room.
bool signal_on_end(void (*cleanup)());
