#include "platform/signals.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "fresh_process.h"

namespace {

bool fd_readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// Runs body in a fresh process (fresh_process.h) with the ending signals at their defaults; its
// exit status, or 128 + the signal that ended it.
int in_child(void (*body)(), const FreshProcess& how = {})
{
    const int status = fresh_process_run(
        [body] {
            for (int sig : {SIGINT, SIGTERM, SIGHUP})
                signal(sig, SIG_DFL);  // a background job may have inherited them ignored
            body();
            _exit(0);
        },
        how);
    if (status == -1)
        return -1;
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(Signals, AWatchNotesTheSignalAndTheProgramGoesOn)
{
    EXPECT_EQ(in_child([] {
                  {
                      SignalWatch watch({SIGTERM, SIGHUP});
                      if (signal_noted() != 0 || fd_readable(signal_fd()))
                          _exit(1);
                      raise(SIGHUP);
                      if (signal_noted() != SIGHUP || !fd_readable(signal_fd()))
                          _exit(2);
                      signal_clear();
                      if (signal_noted() != 0 || fd_readable(signal_fd()))
                          _exit(3);
                      raise(SIGTERM);
                      raise(SIGTERM);  // still watched: noted again
                      if (signal_noted() != SIGTERM)
                          _exit(4);
                  }
                  raise(SIGTERM);  // no watch any more: the program ends
                  _exit(5);
              }),
              128 + SIGTERM);
}

// A once watch notes the first of its signals; the next one, the same or another, ends the
// program by itself (Ctrl-C twice, SIGTERM after Ctrl-C, Ctrl-C after SIGHUP).
TEST(Signals, AOnceWatchLetsTheSecondSignalEndTheProgram)
{
    static int first, second;
    const std::pair<int, int> cases[] = {
        {SIGINT, SIGINT}, {SIGINT, SIGTERM}, {SIGHUP, SIGINT}, {SIGTERM, SIGHUP}};
    for (const auto& [a, b] : cases) {
        first = a;
        second = b;
        EXPECT_EQ(in_child([] {
                      SignalWatch watch({SIGINT, SIGTERM, SIGHUP}, SignalOnce::YES);
                      raise(first);
                      if (signal_noted() != first)
                          _exit(1);
                      raise(second);
                      _exit(2);
                  }),
                  128 + b)
            << a << " then " << b;
    }
}

TEST(Signals, CleanupsRunBeforeAnEndingSignalEndsTheProgram)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // The cleanup writes to this process's pipe, whose end the fresh process inherits.
    FreshProcess how;
    how.given = std::to_string(pipe_fds[1]);
    int status = in_child(
        [] {
            static const int fd = std::stoi(fresh_process_given());
            bool added = signal_on_end([] {
                char c = 'c';
                [[maybe_unused]] ssize_t n = write(fd, &c, 1);
            });
            if (!added)
                _exit(2);
            raise(SIGTERM);
            _exit(1);
        },
        how);
    close(pipe_fds[1]);
    char c = 0;
    EXPECT_EQ(read(pipe_fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'c');
    close(pipe_fds[0]);
    EXPECT_EQ(status, 128 + SIGTERM);
}

}  // namespace
