// A console program on a pseudo-terminal of its own (forkpty), as a person at a terminal
// runs it: what it writes is collected, keys are typed into it, and it is ended at the end.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "eventually.h"

// True when two terminal settings are the same.
inline bool pty_same_settings(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

extern char** environ;

struct PtyConsole {
    pid_t pid = -1;
    int fd = -1;
    std::string seen;

    // Starts program with args in dir on a terminal of 100 x 30, with the environment
    // variables env set besides ours and TERM=xterm.
    PtyConsole(const std::string& program, const std::vector<std::string>& args,
               const std::string& dir, const std::vector<std::pair<std::string, std::string>>& env)
    {
        // All is made ready before the fork: the child of a program with threads may do
        // nothing but what is safe in a signal handler until it execs.
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('='));
            bool replaced = name == "TERM";
            for (const auto& [mine, value] : env)
                replaced = replaced || mine == name;
            if (!replaced)
                entries.push_back(entry);
        }
        for (const auto& [name, value] : env)
            if (name != "TERM")
                entries.push_back(name + "=" + value);
        entries.push_back("TERM=xterm");
        std::vector<char*> envp;
        for (std::string& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        winsize ws{};
        ws.ws_col = 100;
        ws.ws_row = 30;
        pid = forkpty(&fd, nullptr, nullptr, &ws);
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(99);
            execve(program.c_str(), argv.data(), envp.data());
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
    // The wait status once the program has ended (waitpid's), -1 when it still runs after
    // `within`. Its output is read meanwhile.
    int wait_status(std::chrono::milliseconds within)
    {
        int st = 0;
        if (!eventually([&] { return waitpid(pid, &st, WNOHANG) == pid; }, within,
                        [&] { read_some(20); }))
            return -1;
        pid = -1;
        read_some(0);
        return st;
    }
    // The exit code (128 + the signal that ended it); -1 when the program did not end.
    int exit_code()
    {
        const int st = wait_status(EVENTUALLY_DEADLINE);
        if (st < 0)
            return -1;
        return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    // Sends sig to a program that does not watch it: empty when the program ends by it,
    // with the terminal's settings `before` again (its cleanup ran); else what went wrong.
    std::string ends_by_signal(int sig, const termios& before)
    {
        kill(pid, sig);
        const int st = wait_status(EVENTUALLY_DEADLINE);
        if (st < 0)
            return "still running after the signal";
        if (!WIFSIGNALED(st) || WTERMSIG(st) != sig)
            return "wait status " + std::to_string(st) + " instead of signal " +
                   std::to_string(sig);
        return pty_same_settings(settings(), before) ? "" : "the terminal's settings stay changed";
    }
    // The settings of the program's terminal as they are now (also after it ended).
    termios settings() const
    {
        termios t{};
        tcgetattr(fd, &t);  // this side reads the settings of the program's side
        return t;
    }
};

// The settings a new pseudo-terminal has: those the program's terminal had when it started.
inline termios pty_fresh_settings()
{
    int master = -1, slave = -1;
    termios t{};
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
        tcgetattr(slave, &t);
        close(master);
        close(slave);
    }
    return t;
}
