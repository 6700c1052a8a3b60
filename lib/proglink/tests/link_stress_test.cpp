// Four programs post 10 000 messages each to one window at the same time.
#include "link_testkit.h"

#include <gtest/gtest.h>

using LinkStressSerial = LinkDirFixture;

TEST_F(LinkStressSerial, FourSendersLoseNothingAndKeepTheirOrder)
{
    constexpr int SENDERS = 4;
    constexpr uint32_t POSTS = 10000;
    LinkPtr link = open_link();
    uint32_t next[SENDERS] = {};
    int done = 0, out_of_order = 0, foreign = 0;
    uint32_t self = link_create(*link, "Receiver", "receiver", [&](const LinkMessage& m) {
        if (m.wparam >= SENDERS) {
            ++foreign;
            return 0;
        }
        if (m.msg == PEER_FLOOD) {
            if (m.lparam != next[m.wparam])
                ++out_of_order;
            next[m.wparam] = m.lparam + 1;
        } else if (m.msg == PEER_DONE) {
            ++done;
        }
        return 0;
    });
    std::vector<pid_t> pids;
    for (int i = 0; i < SENDERS; ++i)
        pids.push_back(spawn("link_peer", {"flood", std::to_string(self), std::to_string(i),
                                           std::to_string(POSTS)}));
    // Bounded: a lost message leaves done short and the wait ends after 60 s at most.
    EXPECT_TRUE(pump_until(
        *link, [&] { return done == SENDERS; }, 60000));
    for (int i = 0; i < SENDERS; ++i)
        EXPECT_EQ(next[i], POSTS) << "sender " << i;
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(foreign, 0);
    for (pid_t pid : pids)
        EXPECT_EQ(wait_exit(pid), 0);
}
