// Test support: a program started in the background with its output (standard output and
// error) into a file, which the test reads as it goes, stops with a signal or waits for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eventually.h"

struct LoggedRun {
    pid_t pid = -1;
    std::string log;
    // Starts program with args in dir, its standard input /dev/null, its output into log_path.
    LoggedRun(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::string& log_path)
        : log(log_path)
    {
        pid = fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_RDONLY);
            const int out = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(dir.c_str()) != 0 || null < 0 || out < 0)
                _exit(97);
            dup2(null, 0);
            dup2(out, 1);
            dup2(out, 2);
            std::vector<char*> argv = {const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(98);
        }
    }
    // What it has written so far.
    std::string output() const
    {
        std::ifstream f(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Its wait status, or -1 when it still runs after the deadline (it is killed then).
    int wait(std::chrono::seconds deadline = std::chrono::seconds(240))
    {
        int status = 0;
        if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return status;
    }
};
