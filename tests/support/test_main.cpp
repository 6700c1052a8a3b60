// The main function of every test program. CTest runs one process per test suite, so the
// cases of a suite share their start-up; each case still has a deadline of its own, which
// bounds a hang and names the case that hung. The deadline is never a measure of speed: a
// passing case on a machine loaded far beyond its cores stays far below it.
//
// DMS_TEST_CASE_TIMEOUT (seconds, default 300) sets the deadline; 0 switches it off.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {

// What the watching thread and the listener share. It lives as long as the process and is
// never destroyed: a test may fork, and a child that ends through exit() must not wait for a
// watching thread that only its parent has.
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
            std::_Exit(3);
        }
    }).detach();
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
    const OwnStateFolder state;
    testing::InitGoogleTest(&argc, argv);
    const std::chrono::seconds limit = case_limit();
    if (limit.count() > 0) {
        // The listener list owns the listener; the watch it reports to outlives it.
        testing::UnitTest::GetInstance()->listeners().Append(new CaseDeadline(watch_start(limit)));
    }
    return RUN_ALL_TESTS();
}
