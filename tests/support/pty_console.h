// A console program on a pseudo-terminal of its own (forkpty), as a person at a terminal
// runs it: what it writes is collected, keys are typed into it, and it is ended at the end.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "eventually.h"

struct PtyConsole {
    pid_t pid = -1;
    int fd = -1;
    std::string seen;

    // Starts program with args in dir on a terminal of 100 x 30, with the environment
    // variables env set besides ours and TERM=xterm.
    PtyConsole(const std::string& program, const std::vector<std::string>& args,
               const std::string& dir, const std::vector<std::pair<std::string, std::string>>& env)
    {
        winsize ws{};
        ws.ws_col = 100;
        ws.ws_row = 30;
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(99);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            setenv("TERM", "xterm", 1);
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(98);
        }
    }
    ~PtyConsole()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (fd >= 0)
            close(fd);
    }
    PtyConsole(const PtyConsole&) = delete;
    PtyConsole& operator=(const PtyConsole&) = delete;

    // Takes what the program wrote within ms; false when its terminal has closed.
    bool read_some(int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return true;
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0)
            return false;
        seen.append(buf, size_t(n));
        return true;
    }
    // Reads until text has been seen (true), the terminal closed or the deadline passed.
    bool wait_for(const std::string& text)
    {
        bool open = true;
        eventually([&] { return seen.find(text) != std::string::npos || !open; },
                   EVENTUALLY_DEADLINE, [&] { open = read_some(50); });
        return seen.find(text) != std::string::npos;
    }
    void type(const std::string& keys) { (void)!write(fd, keys.data(), keys.size()); }
    // The exit code; -1 when the program did not end. Its output is read meanwhile.
    int exit_code()
    {
        int st = 0;
        if (!eventually([&] { return waitpid(pid, &st, WNOHANG) == pid; }, EVENTUALLY_DEADLINE,
                        [&] { read_some(20); }))
            return -1;
        pid = -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
};
