// Test helpers: a fresh temporary directory and scoped environment variables.
//
// A fresh directory under the system's temporary directory, removed with everything in it
// when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <utility>

#include "eventually.h"
#include "piped_run.h"

class PathTempDir {
public:
    PathTempDir()
    {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "dms-platform-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        path_ = tmpl;
    }
    ~PathTempDir()
    {
        // A test may have taken the write permission from folders inside: every folder gets
        // it back first, so that everything goes.
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            std::error_code each;
            if (it->is_directory(each) && !it->is_symlink(each))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, each);
        }
        ec.clear();
        fs::remove_all(path_, ec);
    }
    PathTempDir(const PathTempDir&) = delete;
    PathTempDir& operator=(const PathTempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes bytes to a file below the directory (parent directories are created).
    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::string p = *this / name;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    static std::string read(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Runs body as an ordinary user would meet it: directly when we are not root, otherwise the
// running test is run again as the user nobody (file permissions do not bind root), in a
// test program of its own started through the run_as_nobody helper: a fork of this process,
// whose other threads may hold locks, would run the body without them. The run's failures
// fail the test.
inline void run_unprivileged(const std::function<void()>& body)
{
    if (::geteuid() != 0) {
        body();
        return;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string helper =
        (std::filesystem::path(self).parent_path() / "run_as_nobody").string();
    const PipedRun run =
        piped_run({helper, self, "--gtest_filter=" + name}, "", int(EVENTUALLY_DEADLINE.count()));
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test."), std::string::npos) << run.output;
}
