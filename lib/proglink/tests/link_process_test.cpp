// Several real programs on one link: the helper program link_peer plays the other side.
#include "link_testkit.h"

#include <gtest/gtest.h>

#include <thread>

using LinkProcesses = LinkDirFixture;

namespace {

struct Prog {
    LinkPtr link;
    uint32_t self = 0;
    std::vector<LinkMessage> got;
    std::function<int32_t(const LinkMessage&)> on_send;

    explicit Prog(LinkPtr l) : link(std::move(l))
    {
        self = link_create(*link, "LinkTest", "link test", [this](const LinkMessage& m) -> int32_t {
            if (m.kind == LINK_SEND && on_send)
                return on_send(m);
            got.push_back(m);
            return 0;
        });
    }
    std::string handle() const { return std::to_string(self); }
    size_t count(uint32_t msg) const
    {
        return size_t(std::count_if(got.begin(), got.end(), [&](auto& m) { return m.msg == msg; }));
    }
    const LinkMessage* find(uint32_t msg) const
    {
        for (auto& m : got)
            if (m.msg == msg)
                return &m;
        return nullptr;
    }
    // A third program sends to us; its send reaches us only while we wait for an answer of our
    // own, so what `during` does surely happens during that wait.
    std::thread while_waiting(const std::string& dir, std::function<void()> during)
    {
        on_send = [during = std::move(during)](const LinkMessage&) {
            during();
            return 0;
        };
        return std::thread([this, dir] {
            LinkPtr link = link_open(dir);
            if (link)
                link_send(*link, self, 1044, 0, 0, 60000);
        });
    }
};

}  // namespace

TEST_F(LinkProcesses, PeerFoundByClassGetsPostsAndSendsInOrder)
{
    Prog t(open_link());
    pid_t pid = spawn("link_peer", {"echo", t.handle(), "LOM436-D", "QV LOM436-D simulator"});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = link_find_class(*t.link, "LOM436-D");
    ASSERT_EQ(peer, t.find(PEER_READY)->wparam);
    EXPECT_EQ(link_find_title(*t.link, LinkMatch::PREFIX, "QV"), peer);

    // posts in one batch and one by one keep their order
    LinkPost batch[] = {{1034, 0, 0}, {1035, 'a' | 'c' << 8, 'b'}, {1034, 1, 0}};
    ASSERT_TRUE(link_post_batch(*t.link, peer, batch));
    ASSERT_TRUE(link_post(*t.link, peer, 1027, 0x411B, 0x3F));
    bool ok = false;
    EXPECT_EQ(link_send(*t.link, peer, 1044, 40, 2, 60000, &ok), 42);
    EXPECT_TRUE(ok);
    EXPECT_EQ(link_send(*t.link, peer, 1044, 0, 0, 60000, &ok), 0);
    EXPECT_TRUE(ok);  // a real 0 answer
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.got.size() >= 5; }));
    std::vector<uint32_t> msgs;
    for (size_t i = 1; i < t.got.size(); ++i)
        msgs.push_back(t.got[i].msg);
    EXPECT_EQ(msgs, (std::vector<uint32_t>{1034, 1035, 1034, 1027}));
    EXPECT_EQ(t.got[2].wparam, uint32_t('a' | 'c' << 8));
    EXPECT_EQ(t.got[4].lparam, 0x3Fu);
    EXPECT_EQ(t.got[4].sender, peer);  // echoed by the peer's endpoint

    ASSERT_TRUE(link_post(*t.link, peer, PEER_QUIT, 0, 0));
    EXPECT_EQ(wait_exit(pid), 0);
}

TEST_F(LinkProcesses, ControlRequestsReachThePeer)
{
    Prog t(open_link());
    pid_t pid = spawn("link_peer", {"echo", t.handle(), "Sim", "QV Sim simulator"});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = t.find(PEER_READY)->wparam;
    ASSERT_TRUE(link_set_active(*t.link, t.self));
    ASSERT_TRUE(link_activate(*t.link, peer));
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_ACTIVATED); }));
    EXPECT_EQ(link_list(*t.link).front().handle, peer);  // now in front
    ASSERT_TRUE(link_request_close(*t.link, peer));
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_CLOSED); }));
    EXPECT_EQ(wait_exit(pid), 0);
    EXPECT_EQ(link_find_class(*t.link, "Sim"), 0u);
}

TEST_F(LinkProcesses, SendToDeadOrHungPeerGivesZeroInBoundedTime)
{
    Prog t(open_link());
    pid_t hung = spawn("link_peer", {"hang", t.handle(), "Hung"});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = t.find(PEER_READY)->wparam;

    // A hung peer: the send gives up at its time-out.
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    EXPECT_EQ(link_send(*t.link, peer, 1044, 1, 1, 100, &ok), 0);
    EXPECT_FALSE(ok);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(100));
    EXPECT_LT(took, EVENTUALLY_DEADLINE);
    EXPECT_TRUE(link_post(*t.link, peer, 1025, 0, 0));  // a post to a live window is taken

    // A dead one: sends and posts fail at once, long before the send's time-out.
    kill_child(hung);
    start = std::chrono::steady_clock::now();
    EXPECT_EQ(link_send(*t.link, peer, 1044, 1, 1, 60000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(link_post(*t.link, peer, 1025, 0, 0));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(LinkProcesses, PeerThatDiesWhileWeWaitEndsTheWait)
{
    Prog t(open_link());
    pid_t hung = spawn("link_peer", {"hang", t.handle(), "Hung"});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = t.find(PEER_READY)->wparam;
    // The peer is killed while we wait for its answer.
    std::thread third = t.while_waiting(dir_, [&] { kill(hung, SIGKILL); });
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    EXPECT_EQ(link_send(*t.link, peer, 1044, 1, 1, 60000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    third.join();
}

// A cancel descriptor that becomes readable while the link waits (a program's ending signal)
// ends the wait for a hung peer's answer, and every later wait, at once.
TEST_F(LinkProcesses, TheCancelDescriptorEndsEveryWait)
{
    Prog t(open_link());
    pid_t hung = spawn("link_peer", {"hang", t.handle(), "Hung"});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = t.find(PEER_READY)->wparam;
    int cancel[2];
    ASSERT_EQ(pipe(cancel), 0);
    link_set_cancel_fd(*t.link, cancel[0]);
    // The cancel comes while we wait for the hung peer's answer.
    std::thread third = t.while_waiting(dir_, [&] { EXPECT_EQ(write(cancel[1], "x", 1), 1); });
    auto start = std::chrono::steady_clock::now();
    bool ok = true;
    EXPECT_EQ(link_send(*t.link, peer, 1044, 1, 1, 600000, &ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_EQ(link_send(*t.link, peer, 1044, 1, 1, 600000, &ok), 0);
    EXPECT_FALSE(ok);
    link_pump(*t.link, 600000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    third.join();
    link_set_cancel_fd(*t.link, -1);
    close(cancel[0]);
    close(cancel[1]);
    kill_child(hung);
}

TEST_F(LinkProcesses, TwoProgramsSendingToEachOtherBothGetAnswers)
{
    Prog t(open_link());
    t.on_send = [](const LinkMessage& m) { return int32_t(m.wparam + 100); };
    pid_t pid = spawn("link_peer", {"mutual", t.handle()});
    ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_READY); }));
    uint32_t peer = t.find(PEER_READY)->wparam;
    for (int round = 0; round < 3; ++round) {
        t.got.clear();
        // The peer starts its own send to us on GO while we are already waiting for ours.
        ASSERT_TRUE(link_post(*t.link, peer, PEER_GO, 0, 0));
        bool ok = false;
        EXPECT_EQ(link_send(*t.link, peer, 1044, 21, 0, 60000, &ok), 42);
        EXPECT_TRUE(ok);
        ASSERT_TRUE(pump_until(*t.link, [&] { return t.find(PEER_RESULT); }));
        EXPECT_EQ(t.find(PEER_RESULT)->wparam, 107u);
        EXPECT_EQ(t.find(PEER_RESULT)->lparam, 1u);
    }
    ASSERT_TRUE(link_post(*t.link, peer, PEER_QUIT, 0, 0));
    EXPECT_EQ(wait_exit(pid), 0);
}
