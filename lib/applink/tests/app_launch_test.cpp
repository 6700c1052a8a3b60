#include "applink/app_launch.h"
#include "eventually.h"

#include "../../proglink/tests/link_testkit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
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

// A watched start: how a program came up, seen by its window on the link or its end.
using AppLaunchWatched = LinkDirFixture;

TEST_F(AppLaunchWatched, TellsAWindowAHandOverAnErrorAndAProgramStillStarting)
{
    LinkPtr link = open_link();
    ASSERT_TRUE(link);
    const uint32_t self =
        link_create(*link, "LaunchTest", "launch test", [](const LinkMessage&) { return 0; });
    const std::string peer = helper_path("pipe_peer");
    const std::vector<std::string> sim = {"sim", std::to_string(self), "LOM436-D"};
    const int generous = int(EVENTUALLY_DEADLINE.count());  // ends as soon as it is known

    // The first instance shows its window; a second one hands its file over and ends.
    AppLaunched first = app_launch_watched(link.get(), peer, sim, generous);
    EXPECT_EQ(first.up, AppUp::WINDOW) << first.error;
    const uint32_t window = app_find_class(*link, "LOM436-D");
    ASSERT_NE(window, 0u);
    std::vector<std::string> again = sim;
    again.push_back("demo.EEP");
    AppLaunched second = app_launch_watched(link.get(), peer, again, generous);
    EXPECT_EQ(second.up, AppUp::HANDED_OVER) << second.error << second.output;
    EXPECT_TRUE(second.ok());
    EXPECT_TRUE(app_close_window(*link, window));

    // An error at its start: how it ended and what it said last (its end, bounded).
    const std::string many = "i=0; while [ $i -lt 5000 ]; do echo \"line $i\"; i=$((i+1)); done; "
                             "echo 'no display' >&2; exit 4";
    AppLaunched failed = app_launch_watched(link.get(), "/bin/sh", {"-c", many}, generous);
    EXPECT_EQ(failed.up, AppUp::FAILED);
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.error, "exit code 4");
    EXPECT_LE(failed.output.size(), APP_OUTPUT_MAX + APP_OUTPUT_MAX / 5);
    EXPECT_GT(failed.output.size(), APP_OUTPUT_MAX / 2);
    EXPECT_EQ(failed.output.substr(failed.output.size() - 23), "line 4999\r\nno display\r\n");
    EXPECT_EQ(failed.output.rfind("line ", 0), 0u) << "from a line's start";

    // Without a link only its end can be seen.
    AppLaunched killed = app_launch_watched(nullptr, "/bin/sh", {"-c", "kill -TERM $$"}, generous);
    EXPECT_EQ(killed.up, AppUp::FAILED);
    EXPECT_EQ(killed.error, "signal 15 (Terminated)");
    EXPECT_EQ(killed.output, "");

    // One that has neither shown a window nor ended when the wait is over is not known to have
    // come up: no success, though it runs on.
    const std::string pid_file = dir_ + "/stays.pid";
    AppLaunched stays = app_launch_watched(
        link.get(), "/bin/sh", {"-c", "echo $$ > '" + pid_file + "'; exec sleep 600"}, 50);
    EXPECT_EQ(stays.up, AppUp::RUNNING);
    EXPECT_FALSE(stays.ok());
    EXPECT_EQ(stays.error, "no window of its own within 50 ms");
    std::string pid_text;
    ASSERT_TRUE(eventually([&] {
        std::ifstream in(pid_file);
        return std::getline(in, pid_text) && !pid_text.empty();
    }));
    EXPECT_EQ(kill(pid_t(std::stoi(pid_text)), SIGKILL), 0);

    AppLaunched missing = app_launch_watched(link.get(), dir_ + "/no-such-program", {}, generous);
    EXPECT_EQ(missing.up, AppUp::NOT_STARTED);
    EXPECT_EQ(missing.error, "program not found: " + dir_ + "/no-such-program");
}
