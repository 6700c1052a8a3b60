// The test programs' own frame: a part of a case in a fresh process (fresh_process.h), a case's
// deadline that ends all the case started, and the code of a run that skipped a case
// (test_main.cpp).
#include "fresh_process.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "piped_run.h"
#include "scoped_environment.h"

namespace {

int exit_code(int status)
{
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The body runs in another process, this program started again for this case; the code before
// each call ran there as it ran here; the process ends at the end of the body, with its
// outcome.
TEST(FreshProcess, RunsTheBodyInAProcessOfItsOwnAtItsCall)
{
    // The code before the call runs there too: only what is handed over is this process's.
    const pid_t here = ::getpid();
    FreshProcess how;
    how.given = std::to_string(here);
    EXPECT_TRUE(in_fresh_process(
        [&] {
            const pid_t parent = pid_t(std::stol(fresh_process_given()));
            EXPECT_NE(here, parent);
            EXPECT_EQ(::getppid(), parent);
            EXPECT_EQ(::getpgrp(), ::getpgid(parent)) << "a fresh process is in its parent's group";
            EXPECT_NE(std::filesystem::temp_directory_path().string().find("dms-fresh-"),
                      std::string::npos);
        },
        how));
    EXPECT_EQ(fresh_process_given(), "");

    // Each call of a case is a process of its own, which comes to its own call.
    for (int code : {5, 6, 7})
        ASSERT_EQ(exit_code(fresh_process_run([&] { ::_exit(code); })), code);
    EXPECT_EQ(exit_code(fresh_process_run([] { ADD_FAILURE() << "a failure said by the body"; })),
              1);
    EXPECT_EQ(exit_code(fresh_process_run([] {})), 0);

    // A signal ends the process as it ends a program with one thread.
    const int status = fresh_process_run([] {
        ::kill(::getpid(), SIGTERM);
        ::pause();
    });
    EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
}

TEST(FreshProcess, AProcessThatOutlastsItsLimitIsEnded)
{
    FreshProcess how;
    how.limit = std::chrono::milliseconds(200);
    EXPECT_EQ(fresh_process_run([] { ::pause(); }, how), -1);
}

// A case that ends before its call is told from one that passed.
TEST(FreshProcess, ACaseThatNeverComesToItsCallIsSaid)
{
    const bool fresh = !fresh_process_given().empty();
    if (fresh)
        GTEST_SKIP();
    FreshProcess how;
    how.given = "fresh";
    EXPECT_EQ(exit_code(fresh_process_run([] {}, how)), FRESH_NOT_REACHED);
}

// Own user and mount namespaces are made before any thread starts: a mount there is the
// process's own.
TEST(FreshProcess, OwnMountsAreTheProcesssOwn)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "mounted";
    FreshProcess how;
    how.own_mounts = true;
    const int status = fresh_process_run(
        [&] {
            EXPECT_EQ(::getuid(), 0u);
            std::filesystem::create_directories(dir);
            ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k"), 0);
        },
        how);
    if (exit_code(status) == FRESH_NO_NAMESPACES)
        GTEST_SKIP() << "this system makes no user and mount namespaces";
    EXPECT_EQ(exit_code(status), 0);
}

// Run by the next test with a deadline of one second: the case waits for ever on a fresh
// process that waits for ever, with no deadline of its own.
TEST(DISABLED_Deadline, Hangs)
{
    ::setenv("DMS_TEST_CASE_TIMEOUT", "0", 1);
    fresh_process_run([] { ::pause(); });
}

// At a case's deadline the program ends every process of its group, so that nothing the case
// started keeps the output pipe of whoever runs it.
TEST(CaseDeadline, EndsAllTheCaseStarted)
{
    ScopedEnvironment env;
    env.set("DMS_TEST_CASE_TIMEOUT", "1");
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const PipedRun run = piped_run(
        {self, "--gtest_filter=DISABLED_Deadline.Hangs", "--gtest_also_run_disabled_tests"}, "",
        120000);
    EXPECT_TRUE(run.closed) << run.output;
    EXPECT_EQ(run.exit, 3) << run.output;
}

// Run by the next test: a case that skips, one that fails and one that passes.
TEST(DISABLED_Outcome, Skips)
{
    GTEST_SKIP() << "skipped on purpose";
}

TEST(DISABLED_Outcome, Fails)
{
    ADD_FAILURE() << "failed on purpose";
}

TEST(DISABLED_Outcome, Passes) {}

// A run that skipped a case and failed none ends with the code CTest shows as skipped; a
// failure beside a skip still fails it.
TEST(SkippedExit, ASkipEndsTheRunAsSkippedUnlessACaseFailed)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const struct {
        const char* cases;
        int exit;
    } runs[] = {
        {"Skips", DMS_TEST_SKIPPED_EXIT},
        {"Skips:DISABLED_Outcome.Passes", DMS_TEST_SKIPPED_EXIT},
        {"Skips:DISABLED_Outcome.Fails", 1},
        {"Passes", 0},
    };
    for (const auto& r : runs) {
        const PipedRun run =
            piped_run({self, std::string("--gtest_filter=DISABLED_Outcome.") + r.cases,
                       "--gtest_also_run_disabled_tests"},
                      "", 120000);
        EXPECT_TRUE(run.closed) << r.cases;
        EXPECT_EQ(run.exit, r.exit) << r.cases << "\n" << run.output;
    }
}

}  // namespace
