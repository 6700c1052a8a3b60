#include "platform/signals.h"

#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

constexpr int ENDING[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int ENDING_COUNT = 3;
constexpr int CLEANUPS_MAX = 4;

// What the handler reads: which signals are watched (and noted only once), the noted
// signal, the pipe that announces it and the cleanups of an ending.
std::atomic<unsigned> g_watched{0};
std::atomic<unsigned> g_once{0};
std::atomic<int> g_noted{0};
int g_pipe[2] = {-1, -1};
std::atomic<int> g_cleanup_count{0};
void (*g_cleanups[CLEANUPS_MAX])() = {};
struct sigaction g_before[ENDING_COUNT];
std::once_flag g_pipe_made;
std::mutex g_install_mutex;

int index_of(int sig)
{
    for (int i = 0; i < ENDING_COUNT; ++i)
        if (ENDING[i] == sig)
            return i;
    return -1;
}

void on_signal(int sig)
{
    int saved_errno = errno;
    int i = index_of(sig);
    unsigned bit = i >= 0 ? 1u << i : 0;
    if (bit && (g_watched.load() & bit)) {
        // A once watch has had its signal: any further one of it ends the program.
        if (const unsigned once = g_once.load(); once & bit)
            g_watched.fetch_and(~once);
        g_noted.store(sig);
        if (g_pipe[1] >= 0) {
            char c = 1;
            [[maybe_unused]] ssize_t n = write(g_pipe[1], &c, 1);
        }
        errno = saved_errno;
        return;
    }
    for (int k = 0, n = g_cleanup_count.load(); k < n; ++k)
        g_cleanups[k]();
    // The action from before, usually the default one: blocked while this handler runs, the
    // signal reaches it when the handler returns.
    if (i >= 0)
        sigaction(sig, &g_before[i], nullptr);
    raise(sig);
    errno = saved_errno;
}

// Puts the handler in place for each ending signal that neither has it nor is ignored. Run at
// every use, so that a handler someone replaced meanwhile comes back.
void install()
{
    std::call_once(g_pipe_made, [] {
        if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
            g_pipe[0] = g_pipe[1] = -1;
    });
    std::lock_guard lock(g_install_mutex);
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < ENDING_COUNT; ++i) {
        struct sigaction cur {};
        sigaction(ENDING[i], nullptr, &cur);
        if (cur.sa_handler == on_signal || cur.sa_handler == SIG_IGN)
            continue;
        g_before[i] = cur;
        sigaction(ENDING[i], &sa, nullptr);
    }
}

void empty_pipe()
{
    char buf[64];
    while (g_pipe[0] >= 0 && read(g_pipe[0], buf, sizeof buf) > 0) {
    }
}

}  // namespace

SignalWatch::SignalWatch(std::initializer_list<int> signals, SignalOnce once)
{
    install();
    for (int sig : signals)
        if (int i = index_of(sig); i >= 0)
            mask_ |= 1u << i;
    signal_clear();
    if (once == SignalOnce::YES)
        g_once.fetch_or(mask_);
    else
        g_once.fetch_and(~mask_);
    g_watched.fetch_or(mask_);
}

SignalWatch::~SignalWatch()
{
    g_watched.fetch_and(~mask_);
    g_once.fetch_and(~mask_);
}

int signal_noted()
{
    return g_noted.load();
}

void signal_clear()
{
    g_noted.store(0);
    empty_pipe();
}

int signal_fd()
{
    install();
    return g_pipe[0];
}

void signal_end(int sig)
{
    const int i = index_of(sig);
    if (i < 0)
        return;
    install();
    g_watched.fetch_and(~(1u << i));
    raise(sig);
}

bool signal_on_end(void (*cleanup)())
{
    install();
    std::lock_guard lock(g_install_mutex);
    int n = g_cleanup_count.load();
    for (int k = 0; k < n; ++k)
        if (g_cleanups[k] == cleanup)
            return true;
    if (n >= CLEANUPS_MAX)
        return false;
    g_cleanups[n] = cleanup;
    g_cleanup_count.store(n + 1);
    return true;
}
