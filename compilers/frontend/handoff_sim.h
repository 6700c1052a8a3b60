// Handing the upload file to a simulator of the module after a compile without errors.
//
// A SIMULATOR line records a simulator program: without a name the compiler's directory,
// the model name and ".EXE" (found on this system with or without ".exe", in any case),
// with a name in angle brackets that file (a bare name is looked for in the compiler's
// directory, any other name is completed like an include name). The hand-off then starts
// that program with the upload file's full path as its only argument, by argument vector
// and never through a shell, in the program's own directory, and waits until its window is
// on the link or it ends (a second instance hands the file to the first one and ends with
// exit code 0 once the first one has taken it), however long that takes: a program that ends with
// an error there (a simulator without a display) fails the hand-off, its output shown, and so does
// one that has done neither when the wait's bound (APP_UP_WAIT_MS, against a hang) is reached.
// Without a recorded program a running simulator window of the model (its class is the model name)
// is brought to the front and gets the path as a text with the open code; the hand-off ends once
// the window has taken it, however long that takes, so that a programming that follows never
// races the simulator's own upload. Either wait, when it lasts over APP_SAY_WAIT_MS, is said
// at once on every channel (which simulator, that the compile waits, that Ctrl-C stops it,
// which ends the compile as always); a window that has not taken the path at the wait's bound
// (HandoffHost::take_wait_ms, against a stopped or hanging simulator) or that ends first
// fails the hand-off.
#pragma once

#include "frontend/compiler_profile.h"
#include "frontend/handoff_host.h"

struct CompileContext;
struct Link;

// The real system: programs found by proc_find_program, started by app_launch_watched,
// windows reached over link (nullptr: no window is reached) and waited for up to
// take_wait_ms to take the path.
HandoffHost handoff_system_host(Link* link, int take_wait_ms = APP_TAKE_WAIT_MS);

// SIMULATOR [<name>]: records the simulator program in ctx.options.simulator_program. Without
// a name before the module line there is no model to name it after: the profile's
// no_module_msg.
void kw_simulator(CompileContext& ctx, const KeywordEntry& entry);

// The hand-off itself. start_message goes to every channel before a recorded program is
// started. False when a recorded program is missing, could not be started, ended with an
// error before its window appeared or has not come up within the wait's bound, and when a
// running window did not take the path (reported on every channel; no error is counted).
bool handoff_run(CompileContext& ctx, const char* start_message);
