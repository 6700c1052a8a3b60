#include "fresh_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The environment's marks of a fresh process: "<call>" or "<call>:mounts", and the text handed
// over.
constexpr const char* MARK = "DMS_TEST_FRESH";
constexpr const char* GIVEN = "DMS_TEST_FRESH_GIVEN";
// The wait statuses of the case's earlier calls in the parent, "s0,s1,...".
constexpr const char* EARLIER = "DMS_TEST_FRESH_EARLIER";

// What this process knows of the fresh processes: in the parent, which call of the running
// case comes next; in a fresh process, which call it is for and whether the case came to it.
struct FreshState {
    bool child = false;
    int call = -1;
    bool reached = false;
    std::string given;
    std::vector<int> statuses;  // what the running case's calls gave so far (in the parent)
    int calls = 0;              // in a fresh process: its case's calls so far
};

FreshState& fresh_state()
{
    static FreshState state;
    return state;
}

bool put(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// User and mount namespaces of this process, the user mapped to root there, every mount
// private to it. Only a process with one thread can make them.
bool own_namespaces()
{
    const std::string uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && put("/proc/self/setgroups", "deny") &&
           put("/proc/self/uid_map", "0 " + uid + " 1") &&
           put("/proc/self/gid_map", "0 " + gid + " 1") &&
           ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// The failures of the running case so far.
int failures()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    const testing::TestResult* result = test->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i)
        n += result->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}

// Forgets the calls of the case before at each case's start.
class CallCount : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        if (!fresh_state().child)
            fresh_state().statuses.clear();
    }
};

// A fresh process's output: only the failures of its body, marked as its own.
class FailurePrinter : public testing::EmptyTestEventListener {
    void OnTestPartResult(const testing::TestPartResult& result) override
    {
        if (!result.failed() || !fresh_state().reached)
            return;
        std::printf("%s:%d: Failure (in a fresh process)\n%s\n",
                    result.file_name() ? result.file_name() : "unknown file", result.line_number(),
                    result.message());
        std::fflush(stdout);
    }
};

// The parent's environment with the fresh process's marks, its temporary folder scratch.
std::vector<std::string> fresh_environment(const std::vector<int>& earlier, const FreshProcess& how,
                                           const std::string& scratch)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != MARK && name != GIVEN && name != EARLIER && name != "TMPDIR")
            env.push_back(entry);
    }
    std::string statuses;
    for (int status : earlier)
        statuses += (statuses.empty() ? "" : ",") + std::to_string(status);
    env.push_back(std::string(MARK) + "=" + std::to_string(earlier.size()) +
                  (how.own_mounts ? ":mounts" : ""));
    env.push_back(std::string(GIVEN) + "=" + how.given);
    env.push_back(std::string(EARLIER) + "=" + statuses);
    env.push_back("TMPDIR=" + scratch);
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Waits for pid within limit (zero: for ever); false when it still runs then.
bool wait_within(pid_t pid, int& status, std::chrono::milliseconds limit)
{
    if (limit.count() <= 0) {
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        const pid_t got = ::waitpid(pid, &status, WNOHANG);
        if (got == pid || (got < 0 && errno != EINTR))
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        // The process's descriptor is readable when it ends; without one (an old kernel), a
        // look every few milliseconds.
        pollfd p{fd, POLLIN, 0};
        if (fd >= 0)
            ::poll(&p, 1, int(left.count()));
        else
            ::poll(nullptr, 0, 5);
    }
    if (fd >= 0)
        ::close(fd);
    return true;
}

}  // namespace

int fresh_process_run(const std::function<void()>& body, const FreshProcess& how)
{
    FreshState& state = fresh_state();
    if (state.child) {
        // An earlier call of the case gives what it gave in the parent.
        const size_t call = size_t(state.calls++);
        if (call < state.statuses.size())
            return state.statuses[call];
        if (int(call) != state.call)
            return -1;
        // Failures before the call are this process's echo of the parent's (or of the results
        // that the earlier calls gave here): only the body's count.
        const int before = failures();
        state.reached = true;
        body();
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(failures() > before ? 1 : 0);
    }

    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return -1;
    std::error_code ec;
    std::string scratch = (std::filesystem::temp_directory_path(ec) / "dms-fresh-XXXXXX").string();
    if (!::mkdtemp(scratch.data()))
        return -1;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    std::vector<std::string> args = {self, std::string("--gtest_filter=") +
                                               test->test_suite_name() + "." + test->name()};
    if (std::strncmp(test->name(), "DISABLED_", 9) == 0 ||
        std::strncmp(test->test_suite_name(), "DISABLED_", 9) == 0)
        args.push_back("--gtest_also_run_disabled_tests");
    std::vector<std::string> env = fresh_environment(state.statuses, how, scratch);
    std::vector<char*> argv = pointers(args), envp = pointers(env);

    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = -1;
    int status = -1;
    if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) == 0 &&
        !wait_within(pid, status, how.limit)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        status = -1;
    }
    std::filesystem::remove_all(scratch, ec);
    state.statuses.push_back(status);
    return status;
}

bool in_fresh_process(const std::function<void()>& body, const FreshProcess& how)
{
    const int status = fresh_process_run(body, how);
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    std::string what;
    if (status == -1)
        what = how.limit.count() > 0 ? "could not be started or did not end within " +
                                           std::to_string(how.limit.count()) + " ms"
                                     : "could not be started";
    else if (WIFSIGNALED(status))
        what = "was ended by signal " + std::to_string(WTERMSIG(status));
    else if (WEXITSTATUS(status) == FRESH_NO_NAMESPACES)
        what = "could not make its namespaces";
    else if (WEXITSTATUS(status) == FRESH_NOT_REACHED)
        what = "ended its case before it came to the call";
    else
        what = "failed (exit " + std::to_string(WEXITSTATUS(status)) + ")";
    ADD_FAILURE() << "the fresh process " << what;
    return false;
}

std::string fresh_process_given()
{
    return fresh_state().given;
}

bool fresh_process_become_unlisted()
{
    if (::getpwuid(FRESH_UNLISTED_UID) != nullptr) {
        ADD_FAILURE() << "user " << FRESH_UNLISTED_UID << " has an entry in the user database";
        return false;
    }
    if (::setresuid(FRESH_UNLISTED_UID, FRESH_UNLISTED_UID, FRESH_UNLISTED_UID) != 0) {
        ADD_FAILURE() << "user " << FRESH_UNLISTED_UID
                      << " cannot be taken: " << std::strerror(errno);
        return false;
    }
    return true;
}

bool fresh_process_here()
{
    return fresh_state().child;
}

bool fresh_process_begin()
{
    const char* mark = std::getenv(MARK);
    if (!mark)
        return false;
    FreshState& state = fresh_state();
    char* end = nullptr;
    state.child = true;
    state.call = int(std::strtol(mark, &end, 10));
    const bool mounts = std::strcmp(end, ":mounts") == 0;
    const char* given = std::getenv(GIVEN);
    state.given = given ? given : "";
    for (const char* at = std::getenv(EARLIER); at && *at;) {
        state.statuses.push_back(int(std::strtol(at, &end, 10)));
        at = *end == ',' ? end + 1 : end;
        if (end == at)
            break;
    }
    // What this process starts is no fresh process of its own.
    ::unsetenv(MARK);
    ::unsetenv(GIVEN);
    ::unsetenv(EARLIER);
    if (mounts && !own_namespaces())
        ::_exit(FRESH_NO_NAMESPACES);
    return true;
}

void fresh_process_listen()
{
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new CallCount);
    if (fresh_state().child) {
        delete listeners.Release(listeners.default_result_printer());
        listeners.Append(new FailurePrinter);
    }
}

int fresh_process_end(int result)
{
    const FreshState& state = fresh_state();
    if (state.child && !state.reached)
        return FRESH_NOT_REACHED;
    return result;
}
