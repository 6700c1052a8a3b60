// Test support: a program run with its standard output into a pipe, as a shell pipeline
// (`compiler | tail`) runs it; the test links the platform library.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

extern char** environ;

struct PipedRun {
    bool closed = false;  // the pipe closed: every process holding it ended or let it go
    int exit = PROC_WAIT_FAILED;
    std::string output;
};

// Runs argv[0] (a path) in dir (empty: ours) until its output pipe closes or timeout_ms pass,
// then collects its exit code (ended with SIGKILL when it still runs 10 s later). Its standard
// input is input_fd when one is given (a terminal, to run it as typed at one), else ours.
// `seen`, when given, gets the output so far each time more of it came (to act on a line the
// moment the program writes it, before it ends).
inline PipedRun piped_run(const std::vector<std::string>& argv, const std::string& dir,
                          int timeout_ms, int input_fd = -1,
                          const std::function<void(const std::string&)>& seen = {})
{
    PipedRun r;
    int fds[2];
    if (argv.empty() || ::pipe(fds) != 0)
        return r;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (input_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (rc == 0 && !r.closed && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            r.output.append(buf, size_t(n));
            if (seen)
                seen(r.output);
        } else
            r.closed = true;
    }
    ::close(fds[0]);
    if (rc != 0)
        return r;
    r.exit = proc_wait(pid, 10000);
    if (r.exit == PROC_STILL_RUNNING) {
        ::kill(pid, SIGKILL);
        proc_wait(pid, 10000);
    }
    return r;
}
