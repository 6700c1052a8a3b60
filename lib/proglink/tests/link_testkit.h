// Shared pieces of the link tests: a private link directory per test, helper processes,
// and bounded waits that keep the link served.
#pragma once

#include "eventually.h"
#include "helpers/link_peer_msgs.h"
#include "proglink/link_core.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// Gives the test its own link directory through DMS_LINK_DIR and removes it afterwards.
class LinkDirFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "link-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        setenv("DMS_LINK_DIR", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        for (pid_t pid : children_) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unsetenv("DMS_LINK_DIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    LinkPtr open_link(const LinkOptions& options = {})
    {
        ProgLinkFailure why;
        LinkPtr link = link_open(dir_, &why, options);
        EXPECT_TRUE(link) << proglink_failure_text(why);
        return link;
    }

    static std::string helper_path(const char* name)
    {
        char self[PATH_MAX] = {};
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string dir =
            n > 0 ? std::filesystem::path(std::string(self, size_t(n))).parent_path().string()
                  : ".";
        return dir + "/" + name;
    }

    // Starts a helper program of this folder's tests with the given arguments.
    pid_t spawn(const char* helper, const std::vector<std::string>& args)
    {
        std::vector<std::string> all = {helper_path(helper)};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << argv[0];
        if (pid > 0)
            children_.push_back(pid);
        return pid;
    }

    // Exit status of a helper, waiting at most timeout_ms; -1 when it is still running.
    int wait_exit(pid_t pid, int timeout_ms = int(EVENTUALLY_DEADLINE.count()))
    {
        int status = 0;
        if (!eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                        std::chrono::milliseconds(timeout_ms)))
            return -1;
        std::erase(children_, pid);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    void kill_child(pid_t pid)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::erase(children_, pid);
    }

    // Serves the link until done() holds; false when timeout_ms passed first.
    static bool pump_until(Link& link, const std::function<bool()>& done,
                           int timeout_ms = int(EVENTUALLY_DEADLINE.count()))
    {
        return eventually(done, std::chrono::milliseconds(timeout_ms), [&] { link_pump(link, 5); });
    }

    std::string dir_;
    std::vector<pid_t> children_;
};
