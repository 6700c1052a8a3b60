// Handing a file to a running program's window: the wait until it has taken it, said when it
// lasts, and a second start that ends only once the first instance took its file.
#include "applink/app_handover.h"
#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_post.h"
#include "applink/pipe_text.h"

#include "../../proglink/tests/link_testkit.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono;

// The bound where it is reached: it leaves the saying of the wait well before its end.
constexpr int BOUND_MS = APP_SAY_WAIT_MS + 2000;
// The bound where the wait ends otherwise: it only keeps a failing test from hanging.
constexpr int GENEROUS_MS = int(EVENTUALLY_DEADLINE.count());

// Something has arrived for the link's windows that nobody handled yet.
bool has_input(Link& link)
{
    pollfd p{link_poll_fd(link), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

long long ms_since(steady_clock::time_point t0)
{
    return duration_cast<milliseconds>(steady_clock::now() - t0).count();
}

}  // namespace

using AppHandover = LinkDirFixture;

// A window that answers has taken the file at once, unsaid. One served only once the wait was
// said (a loaded machine) has taken it then: the saying comes while the wait goes on, not at its
// end. One never served (a stopped program) is said once
// and has not taken it at the bound. One whose program ends while it is waited for is gone.
TEST_F(AppHandover, TheWaitIsSaidOnceWhenItLastsAndEndsTakenGoneOrAtItsBound)
{
    enum class Peer { ANSWERS, ANSWERS_ONCE_SAID, STOPPED, ENDS };
    struct Case {
        const char* name;
        Peer peer;
        AppTaken want;
        int said;  // -1: whether it is said depends on the machine's load
    } cases[] = {
        {"answers", Peer::ANSWERS, AppTaken::TAKEN, 0},
        {"late", Peer::ANSWERS_ONCE_SAID, AppTaken::TAKEN, 1},
        {"stopped", Peer::STOPPED, AppTaken::NOT_TAKEN, 1},
        {"ends", Peer::ENDS, AppTaken::GONE, -1},
    };
    for (const Case& c : cases) {
        LinkPtr sim = open_link(), asker = open_link();
        ASSERT_TRUE(sim && asker);
        const uint32_t window = link_create(*sim, "Zolt436-D", "QV Zolt436-D simulator",
                                            [](const LinkMessage&) { return 0; });
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(pipe_post_open(*asker, window, "/projects/demo.EEP"));
        std::atomic<bool> stop{false};
        std::atomic<int> said{0};
        std::thread peer([&] {
            switch (c.peer) {
            case Peer::ENDS:
                EXPECT_TRUE(eventually([&] { return has_input(*sim); }));
                sim.reset();
                return;
            case Peer::STOPPED: return;
            case Peer::ANSWERS_ONCE_SAID:
                EXPECT_TRUE(eventually([&] { return said > 0 || stop; }));
                break;
            case Peer::ANSWERS: break;
            }
            while (!stop)
                link_pump(*sim, 5);
        });
        const auto t0 = steady_clock::now();
        long long said_at = -1;
        const int bound = c.want == AppTaken::NOT_TAKEN ? BOUND_MS : GENEROUS_MS;
        const AppTaken got = app_wait_taken(*asker, window, bound, [&] {
            said_at = ms_since(t0);
            ++said;
        });
        const long long took = ms_since(t0);
        stop = true;
        peer.join();
        EXPECT_EQ(got, c.want) << c.name;
        if (c.said >= 0) {
            EXPECT_EQ(said, c.said) << c.name;
        }
        if (said > 0) {
            EXPECT_LE(said, 1) << c.name;
            EXPECT_GE(said_at, APP_SAY_WAIT_MS) << c.name;
        }
        if (c.want == AppTaken::NOT_TAKEN) {
            EXPECT_GE(took, BOUND_MS) << c.name;
        }
    }
}

// A second start hands its file to the first instance: it ends (HANDED_OVER) only once the
// first one has taken the file. A first one that does not take it (stopped) is said once and
// the start gets NOT_TAKEN; a first one that ends before it took the file, while it is waited
// for or before the file reached it, leaves the key to the second start, which shows the file
// itself (FIRST, holding the key).
TEST_F(AppHandover, ASecondStartEndsOnlyOnceTheFirstTookItsFileElseTakesItsPlace)
{
    enum class First { ANSWERS, STOPPED, ENDS_WHILE_WAITED_FOR, ENDS_BEFORE_THE_FILE };
    struct Case {
        const char* name;
        First first;
        AppStart want;
        int said;  // -1: whether it is said depends on the machine's load
    } cases[] = {
        {"answers", First::ANSWERS, AppStart::HANDED_OVER, 0},
        {"stopped", First::STOPPED, AppStart::NOT_TAKEN, 1},
        {"ends while waited for", First::ENDS_WHILE_WAITED_FOR, AppStart::FIRST, 1},
        {"ends before the file", First::ENDS_BEFORE_THE_FILE, AppStart::FIRST, -1},
    };
    for (const Case& c : cases) {
        auto first_lock = std::make_unique<InstanceLock>();
        LinkPtr first_link = open_link();
        ASSERT_TRUE(first_link);
        ASSERT_TRUE(instance_claim(*first_link, "LOM436-D", *first_lock));
        std::vector<std::string> taken;
        PipeTextAssembler assembler(255);
        const uint32_t first = link_create(
            *first_link, "LOM436-D", "QV LOM436-D simulator", [&](const LinkMessage& m) {
                PipeText t;
                if (pipe_text_feed(assembler, m, t) == PipeFeed::TEXT)
                    taken.push_back(t.text);
                return 0;
            });
        ASSERT_NE(first, 0u);

        std::atomic<bool> done{false};
        std::vector<uint32_t> said;  // written by the second start before it is done
        std::atomic<size_t> said_count{0};
        AppStart got = AppStart::FAILED;
        bool holds_key = false;
        std::thread second([&] {
            LinkPtr link = link_open(dir_);
            InstanceLock lock;
            AppHandOver hand;
            hand.take_wait_ms = c.want == AppStart::NOT_TAKEN ? BOUND_MS : GENEROUS_MS;
            hand.on_long_wait = [&](uint32_t window) {
                said.push_back(window);
                ++said_count;
            };
            if (link)
                got = app_single_instance(*link, "LOM436-D", "LOM436-D", "/projects/demo.EEP",
                                          PIPE_TEXT_DROP, lock, APP_WINDOW_WAIT_MS, hand);
            holds_key = lock.fd >= 0;
            done = true;
        });
        auto end_first = [&] {
            first_lock.reset();
            first_link.reset();
        };
        switch (c.first) {
        case First::ANSWERS:
            EXPECT_TRUE(eventually([&] { return done.load(); }, EVENTUALLY_DEADLINE,
                                   [&] { link_pump(*first_link, 5); }));
            break;
        case First::STOPPED: break;
        case First::ENDS_WHILE_WAITED_FOR:
            EXPECT_TRUE(eventually([&] { return said_count > 0 || done; }));
            end_first();
            break;
        case First::ENDS_BEFORE_THE_FILE:
            EXPECT_TRUE(eventually([&] { return has_input(*first_link) || done; }));
            end_first();
            break;
        }
        second.join();
        EXPECT_EQ(got, c.want) << c.name;
        EXPECT_EQ(holds_key, c.want == AppStart::FIRST) << c.name;
        if (c.said >= 0) {
            EXPECT_EQ(int(said.size()), c.said) << c.name;
        }
        for (uint32_t w : said)
            EXPECT_EQ(w, first) << c.name << ": the first instance's window is named";
        if (c.first == First::ANSWERS) {
            EXPECT_EQ(taken, std::vector<std::string>{"/projects/demo.EEP"});
        }
    }
}
