// Watched starts: a detached child whose output is kept in an unnamed file and whose end is
// seen, bounded read-backs of that output, the wait's ends (the child's end, the time, a noted
// signal), a child left running, and the output made into message text.
#include "platform/process.h"
#include "platform/signals.h"
#include "path_tempdir.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string echo_helper()
{
    return path_join(path_program_dir(), "process_echo");
}

std::string descriptor(pid_t pid, int fd)
{
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
        .string();
}

bool gone(pid_t pid)
{
    return !fs::exists("/proc/" + std::to_string(pid));
}

TEST(ProcWatch, KeepsTheOutputAndSeesTheExitCode)
{
    ProcWatch w;
    proc_start_watched({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, "", w);
    ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
    EXPECT_EQ(proc_watch_wait(w, 30000), 3);
    EXPECT_EQ(w.exit_code, 3);
    EXPECT_EQ(w.end_signal, 0);
    EXPECT_EQ(proc_watch_output(w, 4096), "out\nerr\n");
    EXPECT_EQ(proc_watch_wait(w, 0), 3) << "the end stays known";
}

TEST(ProcWatch, ChildIsDetachedAndWritesToAnUnnamedFileNotAPipe)
{
    // A pipe would break a simulator that writes on after the compiler has ended, and a caller
    // reading our output through a pipe would wait for the child to end.
    PathTempDir work;
    ProcWatch w;
    proc_start_watched({echo_helper(), "--stay"}, work.path(), w);
    ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
    ASSERT_TRUE(eventually([&] { return fs::exists(work / "process_echo.out"); }));
    const std::string record = PathTempDir::read(work / "process_echo.out");
    EXPECT_NE(record.find(std::string("\0leader\0"
                                      "0\0",
                                      10)),
              std::string::npos)
        << "its own session, none of our files";
    EXPECT_EQ(descriptor(w.pid, 0), "/dev/null");
    const std::string out = descriptor(w.pid, 1);
    EXPECT_EQ(descriptor(w.pid, 2), out);
    EXPECT_NE(out.find("(deleted)"), std::string::npos) << out;

    EXPECT_EQ(proc_watch_wait(w, 0), PROC_STILL_RUNNING);
    EXPECT_EQ(proc_watch_wait(w, 20), PROC_STILL_RUNNING);
    ASSERT_EQ(kill(w.pid, SIGTERM), 0);
    EXPECT_EQ(proc_watch_wait(w, 30000), 128 + SIGTERM);
    EXPECT_EQ(w.end_signal, SIGTERM);
}

TEST(ProcWatch, OutputIsReadBackFromItsEndAtALineStart)
{
    ProcWatch w;
    proc_start_watched({"/bin/sh", "-c",
                        "i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; i=$((i+1)); done; "
                        "printf 'x%.0s' $(seq 300)"},
                       "", w);
    ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
    ASSERT_EQ(proc_watch_wait(w, 30000), 0);
    const std::string last_line(300, 'x');
    const struct {
        size_t max;
        std::string want;
    } cases[] = {
        {0, ""},
        {320, "line 1999\n" + last_line},  // cut before "line 1999": from the next line
        {305, last_line},                  // cut inside "line 1999\n"
        {200, last_line.substr(100)},      // one line longer than the bound: its end
        {1 << 20, ""},                     // everything (checked below)
    };
    for (const auto& c : cases) {
        const std::string got = proc_watch_output(w, c.max);
        EXPECT_LE(got.size(), c.max);
        if (c.max == (1u << 20)) {
            EXPECT_EQ(got.rfind("line 0\nline 1\n", 0), 0u);
            EXPECT_EQ(got.size(), 18890u + 300u);
        } else {
            EXPECT_EQ(got, c.want) << c.max;
        }
    }
}

// The bytes the file holding a child's output takes up: what a child that writes on and on
// costs, while it is watched and after.
long long stored_bytes(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_blocks * 512 : -1;
}

// A child that writes far more than is kept: the first PROC_WATCH_OUTPUT_MAX bytes are read
// back, and the file stays within that bound, also when it writes on after the watch has ended.
// Its writes beyond the bound fail at once: it neither waits nor ends for them.
TEST(ProcWatch, OutputIsKeptOnlyUpToItsBoundForTheChildsWholeLife)
{
    PathTempDir work;
    ASSERT_EQ(::mkfifo((work / "go").c_str(), 0600), 0);
    const std::string script =
        "line=$(printf 'x%.0s' $(seq 99)); "
        "i=0; while [ $i -lt 3000 ]; do echo \"$i $line\"; i=$((i+1)); done 2>/dev/null; "
        ": > written; read go < go; "
        "i=0; while [ $i -lt 10000 ]; do echo \"$line\"; i=$((i+1)); done 2>/dev/null; "
        ": > done; exec sleep 600";
    pid_t pid = -1;
    {
        ProcWatch w;
        proc_start_watched({"/bin/sh", "-c", script}, work.path(), w);
        ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
        pid = w.pid;
        ASSERT_TRUE(eventually([&] { return fs::exists(work / "written"); }));
        const std::string kept = proc_watch_output(w, 1 << 20);
        EXPECT_LE(kept.size(), PROC_WATCH_OUTPUT_MAX);
        EXPECT_GT(kept.size(), PROC_WATCH_OUTPUT_MAX - 200);
        EXPECT_EQ(kept.rfind("0 xxx", 0), 0u) << "from its first line";
        EXPECT_EQ(proc_watch_wait(w, 0), PROC_STILL_RUNNING);
    }
    const std::string output = "/proc/" + std::to_string(pid) + "/fd/1";
    EXPECT_LE(stored_bytes(output), (long long)PROC_WATCH_OUTPUT_MAX);
    std::ofstream(work / "go") << "go\n";
    EXPECT_TRUE(eventually([&] { return fs::exists(work / "done"); })) << "it did not go on";
    EXPECT_LE(stored_bytes(output), (long long)PROC_WATCH_OUTPUT_MAX);
    EXPECT_GT(stored_bytes(output), 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    EXPECT_TRUE(eventually([&] { return gone(pid); }));
}

TEST(ProcWatch, WaitEndsWhenAnEndingSignalIsNoted)
{
    PathTempDir work;  // the helper writes its record where it runs: never in the checkout
    ProcWatch w;
    proc_start_watched({echo_helper(), "--stay"}, work.path(), w);
    ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
    {
        SignalWatch noting({SIGTERM});
        ASSERT_EQ(raise(SIGTERM), 0);
        const auto begun = std::chrono::steady_clock::now();
        EXPECT_EQ(proc_watch_wait(w, 120000), PROC_STILL_RUNNING);
        EXPECT_LT(std::chrono::steady_clock::now() - begun, EVENTUALLY_DEADLINE)
            << "the wait ran on";
        signal_clear();
    }
    ASSERT_EQ(kill(w.pid, SIGKILL), 0);
    EXPECT_EQ(proc_watch_wait(w, 30000), 128 + SIGKILL);
}

TEST(ProcWatch, AChildLeftRunningIsReapedWhenItEnds)
{
    PathTempDir work;  // outlives the helper, which writes its record there
    pid_t pid = -1;
    {
        ProcWatch w;
        proc_start_watched({echo_helper(), "--stay"}, work.path(), w);
        ASSERT_TRUE(w.ok()) << platform_failure_text(w.failure);
        pid = w.pid;
    }
    EXPECT_FALSE(gone(pid)) << "it runs on";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_TRUE(eventually([&] { return gone(pid); })) << "a zombie remains";
}

TEST(ProcWatch, StartFailuresAreReported)
{
    PathTempDir tmp;
    ProcWatch w;
    proc_start_watched({tmp / "missing"}, "", w);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(platform_failure_text(w.failure), "program not found: " + tmp / "missing");
    EXPECT_EQ(w.pid, -1);
    EXPECT_EQ(proc_watch_wait(w, 0), PROC_WAIT_FAILED);
}

TEST(ProcOutputText, LinesEndInCrLfAndControlCharactersGo)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"\n\n", ""},
        {"one", "one\r\n"},
        {"one\ntwo\n", "one\r\ntwo\r\n"},
        {"crlf\r\nline\r\n", "crlf\r\nline\r\n"},
        {"a\n\nb\n\n \t\n", "a\r\n\r\nb\r\n"},  // empty lines inside stay, at the end they go
        {"\x1b[31mred\x1b[0m\n", "[31mred[0m\r\n"},
        {std::string("nul\0bel\a\x7f\tTab\n", 14), "nulbel\tTab\r\n"},
        {"8-bit \xe4\xb0 UTF-8 \xc3\xa4\n", "8-bit \xe4\xb0 UTF-8 \xc3\xa4\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(proc_output_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
