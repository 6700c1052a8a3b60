// The main function of every test program. CTest runs one process per test suite (or per case
// of a long suite), so the cases of a suite share their start-up; each case still has a
// deadline of its own, which bounds a hang and names the case that hung. The deadline is never
// a measure of speed: a passing case on a machine loaded far beyond its cores stays far below
// it.
//
// The program leads a process group of its own, and at a case's deadline it ends every process
// of that group before it ends itself: whatever the case started (programs, their children, a
// fresh process of fresh_process.h) and still runs cannot keep CTest's output pipe open.
//
// DMS_TEST_CASE_TIMEOUT (seconds, default 300) sets the deadline; 0 switches it off.
//
// A run that skipped a case (GTEST_SKIP) and failed none exits with DMS_TEST_SKIPPED_EXIT, which
// CTest shows as skipped (its SKIP_RETURN_CODE): a case that did not run is not shown as passed.
// A failure, a crash or a sanitizer's report at the exit still fails the run.
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "fresh_process.h"

namespace {

// ---- The process group

// Makes this program the leader of a process group of its own, so that a case's deadline can
// end all that the case started. A program in the foreground of a terminal stays in the job
// its shell made for it (a group of its own would leave the terminal's foreground, and Ctrl-C
// would no longer reach it); run alone there, it leads that job already.
void group_lead()
{
    if (::getpgrp() == ::getpid())
        return;
    for (int fd : {0, 1, 2})
        if (::isatty(fd) && ::tcgetpgrp(fd) == ::getpgrp())
            return;
    ::setpgid(0, 0);
}

// The process group of the process pid (its fifth field in /proc/<pid>/stat), -1 when it is
// gone. Takes no lock and allocates nothing: the hung case may hold the allocator's.
pid_t group_of(const char* pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything but ends at the last ')'.
    const char* end = std::strrchr(text, ')');
    char state = 0;
    long parent = 0, group = -1;
    if (!end || std::sscanf(end + 1, " %c %ld %ld", &state, &parent, &group) != 3)
        return -1;
    return pid_t(group);
}

// Kills every other process of this program's group, again until none is left (one may start
// another meanwhile): the rest of what the running case started. Nothing when the group is
// not this program's own.
void group_end()
{
    const pid_t self = ::getpid();
    if (::getpgrp() != self)
        return;
    for (int round = 0; round < 50; ++round) {
        const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return;
        bool found = false;
        alignas(8) char entries[4096];
        long n = 0;
        while ((n = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0) {
            for (long at = 0; at < n;) {
                // struct linux_dirent64: inode, offset, record length, type, name
                unsigned short length = 0;
                std::memcpy(&length, entries + at + 16, sizeof length);
                const char* name = entries + at + 19;
                at += length;
                if (name[0] < '1' || name[0] > '9')
                    continue;
                const pid_t pid = pid_t(std::atol(name));
                if (pid != self && group_of(name) == self) {
                    ::kill(pid, SIGKILL);
                    found = true;
                }
            }
        }
        ::close(dir);
        if (!found)
            return;
    }
}

// ---- The case deadline

// What the watching thread and the listener share. It lives as long as the process and is
// never destroyed: a test may end its process through exit() while the watching thread runs.
struct Watch {
    std::chrono::seconds limit{300};
    std::mutex lock;
    std::condition_variable wake;
    std::string running;  // "Suite.Case", "" between cases
    std::chrono::steady_clock::time_point end;
    unsigned long generation = 0;
};

Watch* watch_start(std::chrono::seconds limit)
{
    static Watch* const watch = new Watch;
    watch->limit = limit;
    // The watching thread takes no signal: one sent to the program (a test's own SIGTERM, a
    // terminal's Ctrl-C) reaches its main thread, as in a program with one thread.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    std::thread([] {
        std::unique_lock<std::mutex> guard(watch->lock);
        for (;;) {
            if (watch->running.empty()) {
                watch->wake.wait(guard);
                continue;
            }
            const unsigned long seen = watch->generation;
            if (watch->wake.wait_until(guard, watch->end,
                                       [seen] { return watch->generation != seen; }))
                continue;
            std::fprintf(stderr, "\n[  HANG    ] %s did not end within its deadline of %lld s\n",
                         watch->running.c_str(), static_cast<long long>(watch->limit.count()));
            std::fflush(stderr);
            std::fflush(stdout);
            group_end();
            std::_Exit(3);
        }
    }).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return watch;
}

// Tells the watching thread which case runs and until when it may.
class CaseDeadline : public testing::EmptyTestEventListener {
public:
    explicit CaseDeadline(Watch* watch) : watch_(watch) {}

    void OnTestStart(const testing::TestInfo& info) override
    {
        std::lock_guard<std::mutex> guard(watch_->lock);
        watch_->running = std::string(info.test_suite_name()) + "." + info.name();
        watch_->end = std::chrono::steady_clock::now() + watch_->limit;
        ++watch_->generation;
        watch_->wake.notify_all();
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        std::lock_guard<std::mutex> guard(watch_->lock);
        watch_->running.clear();
        ++watch_->generation;
        watch_->wake.notify_all();
    }

private:
    Watch* watch_;
};

std::chrono::seconds case_limit()
{
    const char* text = std::getenv("DMS_TEST_CASE_TIMEOUT");
    if (!text || !*text)
        return std::chrono::seconds(300);
    char* end = nullptr;
    const long seconds = std::strtol(text, &end, 10);
    if (*end || seconds < 0)
        return std::chrono::seconds(300);
    return std::chrono::seconds(seconds);
}

// The programs' state (the lines' notes) of this test process and of every program its tests
// start, in a folder of its own that goes at the end: tests run side by side and never touch the
// user's. A copy of the test program that a test starts keeps the folder of the one that started
// it.
class OwnStateFolder {
public:
    OwnStateFolder()
    {
        const char* state = std::getenv("XDG_STATE_HOME");
        const char* owner = std::getenv("DMS_TEST_STATE_HOME");
        if (state && owner && std::string(state) == owner)
            return;
        const char* tmp = std::getenv("TMPDIR");
        std::string dir = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/dms-state-XXXXXX";
        if (!mkdtemp(dir.data()))
            return;
        made_ = dir;
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        setenv("DMS_TEST_STATE_HOME", dir.c_str(), 1);
    }
    ~OwnStateFolder()
    {
        std::error_code ec;
        if (!made_.empty())
            std::filesystem::remove_all(made_, ec);
    }
    OwnStateFolder(const OwnStateFolder&) = delete;
    OwnStateFolder& operator=(const OwnStateFolder&) = delete;

private:
    std::string made_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: a fresh process makes its namespaces here, and stays in its
    // parent's group, which its parent's deadline ends.
    const bool fresh = fresh_process_begin();
    const OwnStateFolder state;
    testing::InitGoogleTest(&argc, argv);
    if (!fresh)
        group_lead();
    fresh_process_listen();
    const std::chrono::seconds limit = case_limit();
    if (limit.count() > 0) {
        // The listener list owns the listener; the watch it reports to outlives it.
        testing::UnitTest::GetInstance()->listeners().Append(new CaseDeadline(watch_start(limit)));
    }
    const int result = fresh_process_end(RUN_ALL_TESTS());
    if (result == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return DMS_TEST_SKIPPED_EXIT;
    return result;
}
