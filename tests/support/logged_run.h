// Test support: a program started in the background with its output (standard output and
// error) into a file, which the test reads as it goes, stops with a signal or waits for.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "eventually.h"

extern char** environ;

struct LoggedRun {
    pid_t pid = -1;
    std::string log;
    // Starts program with args in dir, its standard input /dev/null, its output into log_path;
    // env ("NAME=value") is added to our environment for it.
    LoggedRun(const std::string& program, const std::vector<std::string>& args,
              const std::string& dir, const std::string& log_path,
              const std::vector<std::string>& env = {})
        : log(log_path)
    {
        // Started by posix_spawn: a test program has threads, and a fork of it may do nothing
        // but exec.
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> entries;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& mine : env)
                replaced = replaced || mine.compare(0, name.size(), name) == 0;
            if (!replaced)
                entries.push_back(entry);
        }
        entries.insert(entries.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : entries)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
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
        if (pid <= 0)
            return -1;
        if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        return status;
    }
};
