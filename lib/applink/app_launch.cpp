/*
 * Starts another program in the directory of its own path, either detached or watched until its
 * fate is known. The watched start loops: it looks for a window of the child's process on the
 * link, then waits a short slice for the child to end. A window, an exit, the deadline or a noted
 * signal leaves the loop, and the result says which.
 */
#include "applink/app_launch.h"

#include "platform/path.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/text_format.h"

#include <algorithm>

#include <chrono>
#include <cstring>

std::string app_program_dir()
{
    std::string dir = path_program_dir();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool app_launch(const std::string& program, const std::vector<std::string>& args,
                std::string* error)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcStart started = proc_start(argv, path_dir_part(program), ProcMode::Detached);
    // Filled in whatever the outcome, so callers go by the return value and not by the text.
    if (error)
        *error = platform_failure_text(started.failure);
    return started.ok();
}

namespace {

// Matches by process, so a window of an instance that was already running does not count as the
// child's.
bool window_of(Link& link, pid_t pid)
{
    for (const LinkEndpoint& e : link_list(link))
        if (e.pid == pid)
            return true;
    return false;
}

// How the child ended, in words: "exit code 1", "signal 6 (Aborted)".
std::string end_words(const ProcWatch& w)
{
    if (w.end_signal > 0)
        return text_format("signal %d (%s)", w.end_signal, strsignal(w.end_signal));
    return text_format("exit code %d", w.exit_code);
}

}  // namespace

AppLaunched app_launch_watched(Link* link, const std::string& program,
                               const std::vector<std::string>& args, int wait_ms,
                               const std::function<void()>& on_long_wait)
{
    using namespace std::chrono;
    AppLaunched r;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcWatch w;
    proc_start_watched(argv, path_dir_part(program), w);
    if (!w.ok()) {
        r.error = platform_failure_text(w.failure);
        return r;
    }
    // The window is looked for as often as a second instance looks for the first one's.
    constexpr int LOOK_MS = 20;
    const auto start = steady_clock::now();
    const auto deadline = start + milliseconds(wait_ms);
    const auto say_at = start + milliseconds(APP_SAY_WAIT_MS);
    bool said = !on_long_wait;
    // Preset for the exits that learn nothing: giving up below only has to add the reason.
    r.up = AppUp::RUNNING;
    for (;;) {
        // Looked at before each wait, so a window already listed wins over an exit in the same
        // round.
        if (link && window_of(*link, w.pid)) {
            r.up = AppUp::WINDOW;
            break;
        }
        // Taken before the wait: when the deadline passes during a slice, the loop still looks at
        // the link once more before it gives up. A wait_ms of 0 gives one look and one wait of 0
        // ms.
        const long long left = std::max<long long>(
            0, duration_cast<milliseconds>(deadline - steady_clock::now()).count());
        // Without a link only the child's end can be seen, so the whole remainder is waited in one
        // go.
        long long slice = link ? std::min<long long>(left, LOOK_MS) : left;
        // Cuts the slice so that the long-wait call is not late. With no link and 120000 ms, the
        // first slice is 2000 ms, then on_long_wait runs, then about 118000 ms remain.
        if (!said)
            slice = std::min<long long>(
                slice, std::max<long long>(
                           0, duration_cast<milliseconds>(say_at - steady_clock::now()).count()));
        const int code = proc_watch_wait(w, int(slice));
        if (code == 0) {
            r.up = AppUp::HANDED_OVER;
            break;
        }
        if (code >= 0) {
            r.up = AppUp::FAILED;
            r.error = end_words(w);
            r.output = proc_output_text(proc_watch_output(w, APP_OUTPUT_MAX));
            break;
        }
        // Still running (or its end cannot be seen): up to the deadline or a noted signal.
        if (code != PROC_STILL_RUNNING || left == 0 || signal_noted()) {
            r.error = signal_noted() ? "the wait for it was stopped"
                      : link         ? "no window of its own within " + app_wait_words(wait_ms)
                             : "no program link to see its window on, and it did not end within " +
                                   app_wait_words(wait_ms);
            break;
        }
        if (!said && steady_clock::now() >= say_at) {
            said = true;
            on_long_wait();
        }
    }
    return r;
}
