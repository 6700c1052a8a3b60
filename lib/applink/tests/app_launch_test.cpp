#include "applink/app_launch.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

static std::string tests_dir()
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return fs::path(std::string(self, size_t(std::max<ssize_t>(n, 0)))).parent_path().string();
}

TEST(AppProgramDir, IsTheExecutablesDirectoryWithATrailingSeparator)
{
    EXPECT_EQ(app_program_dir(), tests_dir() + "/");
}

TEST(AppLaunch, StartsTheProgramInItsOwnDirectoryWithArgumentsAsGiven)
{
    std::string tmpl = (fs::temp_directory_path() / "launch-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    std::string out = tmpl + "/probe.txt";
    setenv("APP_PROBE_OUT", out.c_str(), 1);
    std::string keep_cwd = fs::current_path().string();
    fs::current_path(tmpl);  // the caller stands somewhere else

    // Arguments a shell would split, expand or run must arrive untouched.
    const std::vector<std::string> args = {
        "-m123456", "C:\\My Files\\demo.lmc", "\"quoted\"", "$HOME", "a;touch x", "", "*"};
    std::string error;
    EXPECT_TRUE(app_launch(tests_dir() + "/app_probe", args, &error)) << error;
    eventually([&] { return fs::exists(out); });
    fs::current_path(keep_cwd);
    unsetenv("APP_PROBE_OUT");
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "the program did not run";
    EXPECT_EQ(lines[0], tests_dir());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), args);
    EXPECT_FALSE(fs::exists(tmpl + "/x"));

    EXPECT_FALSE(app_launch(tmpl + "/no-such-program", {}, &error));
    EXPECT_FALSE(error.empty());
    fs::remove_all(tmpl);
}
