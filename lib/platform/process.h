// Starting other programs of the suite: by argument vector, never through a shell, in a
// chosen working directory, without waiting (or, for tests and console callers, waitable).
#pragma once

#include "platform/path.h"

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// The outcome of a start: the child's process id, or why it did not start
// (platform_failure_text words it).
struct ProcStart {
    pid_t pid = -1;
    PlatformFailure failure;  // code NONE on success
    bool ok() const { return failure.code == PlatformError::NONE; }
};

enum class ProcMode {
    Detached,  // nobody waits: the child runs in its own session and is reaped in the background
    Waitable,  // the caller collects the exit code with proc_wait
};

// Starts argv[0] (a path; a relative one is taken against the current directory) with the
// arguments argv exactly as given. An empty workdir keeps the caller's working directory.
// The child gets the default signal setup and none of our files: a detached child reads and
// writes the null device (it never holds the caller's pipes or terminal), a waitable one
// inherits standard input, output and error.
ProcStart proc_start(const std::vector<std::string>& argv, const std::string& workdir = "",
                     ProcMode mode = ProcMode::Detached);

// proc_wait results besides an exit code 0..255 (128 + n when signal n ended the child).
constexpr int PROC_STILL_RUNNING = -1;
constexpr int PROC_WAIT_FAILED = -2;

// Waits up to timeout_ms (a negative value waits for good) for a child started Waitable.
int proc_wait(pid_t pid, int timeout_ms);

// The most of a watched child's output kept: its first bytes up to this many.
constexpr size_t PROC_WATCH_OUTPUT_MAX = 64 * 1024;

// A child started with proc_start_watched: detached as ProcMode::Detached starts it (its own
// session, input from the null device, none of our files), but its standard output and error
// go to an unnamed file in memory (never a pipe: it may write on after we have ended, and
// nobody would read it), and its end is seen here. The file never grows beyond
// PROC_WATCH_OUTPUT_MAX, for the child's whole life: a write beyond that fails at once, so a
// child that writes on and on neither waits nor ends for it. Destroying the record closes our
// side of the file; a child that still runs is then reaped in the background.
struct ProcWatch {
    pid_t pid = -1;
    PlatformFailure failure;             // code NONE when the child started
    int output_fd = -1;                  // the unnamed file the child writes to (its offset
                                         // is the child's: how much it wrote there)
    int end_fd = -1;                     // readable once the child has ended; -1: none to be had
    int exit_code = PROC_STILL_RUNNING;  // as proc_wait gives it, once the child has ended
    int end_signal = 0;                  // the signal that ended it, 0 when it exited

    ProcWatch() = default;
    ProcWatch(const ProcWatch&) = delete;
    ProcWatch& operator=(const ProcWatch&) = delete;
    ~ProcWatch();
    bool ok() const { return failure.code == PlatformError::NONE; }
};

// Starts argv as proc_start does, watched in w (a fresh record).
void proc_start_watched(const std::vector<std::string>& argv, const std::string& workdir,
                        ProcWatch& w);

// Waits up to timeout_ms (0: only looks) for the watched child to end, or less when an ending
// signal is noted meanwhile (platform/signals.h). Its exit code (also in w.exit_code), or
// PROC_STILL_RUNNING.
int proc_watch_wait(ProcWatch& w, int timeout_ms);

// What the watched child has written so far (of the PROC_WATCH_OUTPUT_MAX kept), at most its
// last max_bytes: from the start of a line when the rest is longer (unless that line alone is
// longer).
std::string proc_watch_output(const ProcWatch& w, size_t max_bytes);

// A program's output as text for our own messages: line ends become "\r\n" (the last line
// gets one too), control characters other than tabs are dropped, 8-bit bytes are kept, and
// empty lines at the end go.
std::string proc_output_text(std::string_view bytes);

// Finds a program of the suite in dir (empty: path_program_dir()). The name may be written
// the Windows way: with or without ".exe", in any letter case, with '\' separators; a
// relative directory part is taken against dir. The file must be an executable file.
PathResult proc_find_program(std::string_view name, const std::string& dir = "");

// Finds an executable by bare name in the directories of $PATH; empty when there is none.
std::string proc_find_on_path(std::string_view name);

// Splits a command-line text into arguments the way Windows programs read theirs: blanks
// and tabs separate, double quotes group (a doubled quote inside quotes is one quote),
// backslashes are literal except before a quote (2n backslashes + quote: n backslashes and
// the quote groups; 2n + 1: n backslashes and a literal quote). Nothing is expanded.
std::vector<std::string> proc_split_args(std::string_view text);

// The argument vector that shows a console program in the desktop's terminal emulator:
// $DMS_TERMINAL (split as by proc_split_args, argv appended; "none" runs it directly), else
// the first of x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal and xterm found
// on $PATH when a display is present, else argv unchanged.
std::vector<std::string> proc_terminal_argv(const std::vector<std::string>& argv);

// The argument vector that shows console program argv in a terminal emulator (argv[0] made a
// full path). False with the reason in *why when the program is missing or no terminal
// emulator is found (NO_TERMINAL: its words name DMS_TERMINAL); DMS_TERMINAL=none gives argv
// itself.
bool proc_console_argv(std::vector<std::string>& argv, PlatformFailure* why = nullptr);

// Starts a console program from a windowed one in a terminal emulator (proc_console_argv),
// detached; nothing starts when no terminal emulator is found.
ProcStart proc_start_console(const std::vector<std::string>& argv, const std::string& workdir = "");
