// A part of a test that needs a process of its own: one that changes what belongs to the
// whole process (its user, its file size limit, its signals' handling, its own mounts) or
// whose end is the thing tested. A fork of the test program would run that part without the
// program's other threads (the case deadline's at least), whose locks it may find held for
// ever; so the part runs in a fresh process instead: this test program started again for the
// running case alone, marked in its environment with which call of the case it is for.
//
// The fresh process runs the case from its start. The code before the call runs there too,
// as it does here: it makes its own temporary folders (in a folder of its own, removed when
// it ends), its own pseudo-terminals and its own fixture; what only this process holds (a
// descriptor, a path it made) is handed over as text (FreshProcess::given). The earlier
// calls of the case run nothing there and give what they gave here, so the code between them
// goes the same way; what it checks there counts for nothing. At its call the fresh process runs
// the body and ends with its outcome: nothing after the call runs there. The body's checks fail
// it, said on its output.
//
// The parent waits for it within the case's deadline; at the deadline the case's process
// group, the fresh process with it, is ended (test_main.cpp).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

struct FreshProcess {
    // User and mount namespaces of its own, made before any thread starts: there the body
    // mounts what it needs and permissions bind it no more than root.
    bool own_mounts = false;
    // Text the body reads with fresh_process_given().
    std::string given;
    // How long the parent waits before it ends the process; zero: as long as the case may.
    std::chrono::milliseconds limit{0};
};

// Exit code of a fresh process that could not make the namespaces it was asked for.
constexpr int FRESH_NO_NAMESPACES = 77;
// Exit code of a fresh process whose case ended before it came to its call.
constexpr int FRESH_NOT_REACHED = 78;

// Runs body in a fresh process: its wait status (as waitpid gives it: the body may end the
// process itself, by _exit or by a signal; when it returns, the process exits 0 if the case
// has no failure, 1 otherwise), or -1 when the process could not be started or outlasted the
// limit (it is ended then).
int fresh_process_run(const std::function<void()>& body, const FreshProcess& how = {});

// Runs body in a fresh process: whether it passed. Why it did not is said as the test's
// failure.
bool in_fresh_process(const std::function<void()>& body, const FreshProcess& how = {});

// In a fresh process: the text its parent handed over ("" elsewhere).
std::string fresh_process_given();
// Whether this process is a fresh one: code before a call that only the parent needs (a
// program it starts and the body reaches through what is handed over) can be left out there.
bool fresh_process_here();

// A user the user database has no entry for: a case run as root becomes it in a fresh process
// to see a user whose only home folder is what HOME says.
constexpr uid_t FRESH_UNLISTED_UID = 54321;
// In a fresh process: becomes FRESH_UNLISTED_UID for good. False, said as the test's failure,
// where that id has an entry in the user database or cannot be taken.
bool fresh_process_become_unlisted();

// For main(), before any thread starts and before GoogleTest reads the arguments: whether
// this process is a fresh one; such a process makes its namespaces here (it exits
// FRESH_NO_NAMESPACES when it cannot).
bool fresh_process_begin();
// For main(), after GoogleTest has read the arguments: follows the cases (which call of a case
// is which) and, in a fresh process, says only the failures on its output.
void fresh_process_listen();
// For main(), with what RUN_ALL_TESTS returned: a fresh process whose case never came to its
// call says so.
int fresh_process_end(int result);
