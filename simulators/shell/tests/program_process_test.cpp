// The Zolt436-D program as separate processes: a second start hands its file (named from its
// own folder) to the running one and ends without a window; the file reaches the module; the
// running one closes on a link request, writing its settings and image. The screen is read as the
// suite's programs read it: the hardcopy request as module input, the reply from the output, over
// the link.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "applink/app_window.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "platform/process.h"
#include "fresh_process.h"
#include "shell_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct ProgramFixture : ::testing::Test {
    ShellTempDir dir;
    LinkPtr link;
    std::string bin;
    pid_t first = -1;

    void SetUp() override
    {
        // The program keeps its settings beside itself: a copy in the test's directory.
        std::filesystem::create_directory(dir.path + "/bin");
        bin = dir.path + "/bin/Zolt436-D";
        std::filesystem::copy_file(std::string(DMS_BIN_DIR) + "/Zolt436-D", bin);
        const std::string link_dir = dir.path + "/link";
        setenv("DMS_LINK_DIR", link_dir.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        link = link_open(link_dir);
        ASSERT_TRUE(link);
    }
    void TearDown() override
    {
        if (first > 0 && proc_wait(first, 0) == PROC_STILL_RUNNING) {
            kill(first, SIGKILL);
            proc_wait(first, 5000);
        }
        unsetenv("DMS_LINK_DIR");
    }

    uint32_t wait_window()
    {
        uint32_t w = 0;
        eventually([&] { return (w = app_find_class(*link, "Zolt436-D")) != 0; });
        return w;
    }

    // The whole screen as rows of 30 bytes; empty when no reply came.
    Bytes screen(uint32_t sim)
    {
        const Bytes request = {27, 'U', 'H', 0, 0, 239, 127};
        if (!pipe_post_bytes(*link, sim, request))
            return {};
        Bytes got;
        eventually([&] {
            Bytes part = pipe_read_output(*link, sim, 0, 7 + 30 * 128 - got.size());
            got.insert(got.end(), part.begin(), part.end());
            return got.size() >= 7 + 30 * 128;
        });
        if (got.size() < 7 + 30 * 128 || got[0] != 27 || got[2] != 'L')
            return {};
        return Bytes(got.begin() + 7, got.end());
    }
};

}  // namespace

TEST_F(ProgramFixture, SecondStartHandsItsFileOverAndTheFirstClosesOnRequest)
{
    ProcStart s = proc_start({bin}, dir.path, ProcMode::Waitable);
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    first = s.pid;
    const uint32_t sim = wait_window();
    ASSERT_NE(0u, sim);

    // Clear the display, then set all of it: a file named relative to the second start's
    // folder, which is not the running one's.
    std::filesystem::create_directory(dir.path + "/pics");
    shell_write_file(dir.path + "/pics/fill.bin", std::string("\x1b"
                                                              "DL"
                                                              "\x1b"
                                                              "RS") +
                                                      std::string("\0\0", 2) + "\xEF\x7F");
    ProcStart second = proc_start({bin, "fill.bin"}, dir.path + "/pics", ProcMode::Waitable);
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(0, proc_wait(second.pid, 20000));
    EXPECT_EQ(1u, app_find_simulators(*link).size());  // no second window

    Bytes rows;
    eventually([&] { return (rows = screen(sim)) == Bytes(30 * 128, 0xFF); });
    EXPECT_EQ(Bytes(30 * 128, 0xFF), rows);

    ASSERT_TRUE(app_close_window(*link, sim));
    EXPECT_EQ(0, proc_wait(first, 20000));
    first = -1;
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/bin/simulator.ini"));
}

TEST_F(ProgramFixture, TerminationSignalWritesTheSettings)
{
    ProcStart s = proc_start({bin}, dir.path, ProcMode::Waitable);
    ASSERT_TRUE(s.ok());
    first = s.pid;
    ASSERT_NE(0u, wait_window());
    kill(first, SIGTERM);
    EXPECT_EQ(0, proc_wait(first, 20000));
    first = -1;
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/bin/simulator.ini"));
}

TEST_F(ProgramFixture, APeerOfAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    // Another user is a fresh process (fresh_process.h) that reaches this one's simulator
    // through its link folder: it starts none of its own.
    const std::string link_dir = dir.path + "/link";
    if (!fresh_process_here()) {
        ProcStart s = proc_start({bin}, dir.path, ProcMode::Waitable);
        ASSERT_TRUE(s.ok());
        first = s.pid;
        ASSERT_NE(0u, wait_window());
    }
    FreshProcess how;
    how.given = link_dir;
    EXPECT_TRUE(in_fresh_process(
        [] {
            // The simulator must not be reachable (no link, or no window found).
            ASSERT_EQ(setgid(65534), 0);
            ASSERT_EQ(setuid(65534), 0);
            LinkPtr other = link_open(fresh_process_given());
            EXPECT_FALSE(other && app_find_class(*other, "Zolt436-D") != 0);
        },
        how));
    app_close_window(*link, wait_window());
    EXPECT_EQ(0, proc_wait(first, 20000));
    first = -1;
}
