// What a restart of the module does to the host link: answers queued before it still reach
// the host, exactly once, whether the host reads them before the restart or after it;
// commands the host sent before it are dropped with the input ring.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "eventually.h"
#include "sim_harness.h"

namespace {

// Holds the firmware thread right after the first answer it queues once armed, until the
// test lets it go: the answer is in the output ring and the interpreter has not gone on.
struct HoldingObserver : RecordingObserver {
    std::mutex hold_mu;
    std::condition_variable hold_cv;
    bool armed = false, held = false, released = false;

    void on_output() override
    {
        std::unique_lock lk(hold_mu);
        if (!armed)
            return;
        armed = false;
        held = true;
        hold_cv.notify_all();
        hold_cv.wait(lk, [&] { return released; });
    }
    void arm()
    {
        std::lock_guard lk(hold_mu);
        armed = true;
    }
    bool wait_held()
    {
        std::unique_lock lk(hold_mu);
        return hold_cv.wait_for(lk, EVENTUALLY_DEADLINE, [&] { return held; });
    }
    void release()
    {
        {
            std::lock_guard lk(hold_mu);
            released = true;
        }
        hold_cv.notify_all();
    }
};

// Lets a held thread go before the harness stops it (also when an assertion ends the test).
struct ReleaseAtEnd {
    HoldingObserver& observer;
    ~ReleaseAtEnd() { observer.release(); }
};

// How the module is restarted.
enum class Restart {
    Menu,           // the window's reset item, with its cause
    Closing,        // an upload's closing record 'J'
    OverflowClose,  // a record past the image's end ('E'), then the closing record
    ClearClose,     // the Zolt436-D's clear-and-check record, which restarts too
};

struct ResetCase {
    SimModelId id;
    Restart restart;
    int cause;         // Menu: the reset cause
    bool read_before;  // the host reads while the restart is still to come
};

std::string case_name(const ResetCase& c)
{
    static const char* const kinds[] = {"Menu", "Closing", "OverflowClose", "ClearClose"};
    std::string name = model_row(c.id).name;
    for (char& ch : name)
        if (ch == '-')
            ch = '_';
    name += std::string("_") + kinds[int(c.restart)];
    if (c.restart == Restart::Menu)
        name += std::to_string(c.cause);
    return name + (c.read_before ? "_ReadBefore" : "_ReadAfter");
}

class QueuedReplies : public ::testing::TestWithParam<ResetCase> {};

// The host sends a command whose answer the module queues; the module restarts, with more
// host input behind the answer's command that the restart drops (an identification request,
// which would answer again). The host gets the one answer, whenever it reads.
TEST_P(QueuedReplies, SurviveTheRestartOnceAndInputBeforeItIsDropped)
{
    const ResetCase c = GetParam();
    HoldingObserver held;  // outlives the harness's thread
    SimHarness h(c.id, 0, false);
    const ReleaseAtEnd release_at_end{held};
    h.m().observer = &held;
    h.start();
    h.replies();  // whatever the power-on reported
    const ModelRow& row = h.m().model;
    const Bytes ident(row.id_reply, row.id_reply + row.id_len);
    const uint32_t size = flash_size(h.m().flash);

    Bytes stream;
    Bytes answer = ident;
    switch (c.restart) {
    case Restart::Menu: stream = esc("?"); break;
    case Restart::Closing:
        stream = cat({esc("?"), program_record(row, 0, 0, 'J'), esc("?")});
        break;
    case Restart::OverflowClose:
        stream = cat({program_record(row, size - 2, 4, 'W', {1, 2, 3, 4}),
                      program_record(row, 0, 0, 'J'), esc("?")});
        answer = Bytes{'E'};
        break;
    case Restart::ClearClose:
        stream = cat({esc("?"), program_record(row, 0, 0, 'C'), esc("?")});
        break;
    }
    const uint64_t passes = sim_power_on_count(h.m());
    held.arm();
    sim_input_write(h.m(), stream);
    ASSERT_TRUE(held.wait_held());
    if (c.restart == Restart::Menu) {
        sim_input_write(h.m(), esc("?"));  // waits in the input ring
        sim_request_reset(h.m(), c.cause);
    }
    Bytes got;
    if (c.read_before) {
        got = h.replies();
        EXPECT_EQ(got, answer);
    }
    held.release();
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(h.m()) == passes + 1; }));
    h.idle();
    const Bytes after = h.replies();
    got.insert(got.end(), after.begin(), after.end());
    EXPECT_EQ(got, answer);
    EXPECT_EQ(h.m().input.count(), 0u);
    EXPECT_EQ(h.m().reset_cause.load(), c.restart == Restart::Menu ? c.cause : RESET_POWER_ON);
    // The module answers as usual after the restart.
    h.run(esc("?"));
    EXPECT_EQ(h.replies(), ident);
}

std::vector<ResetCase> reset_cases()
{
    std::vector<ResetCase> cases;
    for (const ModelRow& row : model_rows()) {
        std::vector<std::pair<Restart, int>> kinds = {{Restart::Closing, 0},
                                                      {Restart::OverflowClose, 0}};
        // The reset items each program's File menu offers.
        const int causes = row.id == SIM_ZOLT436_D                               ? 4
                           : (row.id == SIM_LOM450_E || row.id == SIM_LOM450K_E) ? 3
                                                                                 : 1;
        for (int cause = 0; cause < causes; ++cause)
            kinds.emplace_back(Restart::Menu, cause);
        if (row.image_check_value)
            kinds.emplace_back(Restart::ClearClose, 0);
        for (const auto& [kind, cause] : kinds)
            for (const bool before : {false, true})
                cases.push_back({row.id, kind, cause, before});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryModel, QueuedReplies, ::testing::ValuesIn(reset_cases()),
                         [](const auto& info) { return case_name(info.param); });

// The tester's stream on a fresh Zolt436-D (32 KB): a write of 4 bytes at 0x7FFE, whose last
// two do not fit, then the closing record. The host gets the overflow's 'E' (0x45) and
// nothing for the closing record; the module erased its image and runs again.
TEST(QueuedReplies, AZoltOverflowingUploadAnswersEAfterItsRestart)
{
    SimHarness h(SIM_ZOLT436_D);
    ASSERT_EQ(flash_size(h.m().flash), 32768u);
    const uint64_t passes = sim_power_on_count(h.m());
    sim_input_write(h.m(), Bytes{0x1B, 0x26, 0x45, 0xFE, 0x7F, 0x04, 0x00, 0x57, 0x01, 0x02,
                                 0x03, 0x04, 0x1B, 0x26, 0x45, 0x00, 0x00, 0x00, 0x00, 0x4A});
    ASSERT_TRUE(eventually([&] { return sim_power_on_count(h.m()) == passes + 1; }));
    h.idle();
    EXPECT_EQ(h.replies(), Bytes{0x45});
    EXPECT_EQ(h.observer.messages.size(), 1u);  // the overflow's message box
    EXPECT_FALSE(h.m().flash.changed);
    EXPECT_EQ(h.m().flash.bytes[0x7FFE], 0xFF);  // erased
}

}  // namespace
