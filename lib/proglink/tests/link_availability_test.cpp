// A program on the link stays reachable while other local programs misbehave: peers that
// never read their answers, thousands of idle connections against a low descriptor limit,
// and floods of posts and activations on other connections. These start many processes and
// run alone (suites named *Serial); the answer times are measured by the link benchmarks.
#include "link_testkit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class LinkAvailability : public LinkDirFixture {
protected:
    void SetUp() override
    {
        LinkDirFixture::SetUp();
        link_ = open_link();
        self_ = link_create(*link_, "Test", "test", [this](const LinkMessage& m) {
            if (m.msg == PEER_READY)
                ready_.push_back(m.wparam);
            return 0;
        });
        ASSERT_NE(self_, 0u);
    }
    void TearDown() override
    {
        unsetenv("DMS_PEER_NOFILE");
        unsetenv("DMS_PEER_MAXCONN");
        unsetenv("DMS_PEER_QUIET");
        link_.reset();
        LinkDirFixture::TearDown();
    }

    // Starts the receiver under test (an echo peer) and returns its handle.
    uint32_t start_receiver()
    {
        size_t before = ready_.size();
        spawn("link_peer", {"echo", std::to_string(self_), "Receiver", "receiver"});
        if (!pump_until(*link_, [&] { return ready_.size() > before; }))
            return 0;
        return ready_.back();
    }

    // Waits for the next READY of a helper; its wparam.
    uint32_t wait_ready(size_t before, int timeout_ms = int(EVENTUALLY_DEADLINE.count()))
    {
        EXPECT_TRUE(pump_until(
            *link_, [&] { return ready_.size() > before; }, timeout_ms));
        return ready_.size() > before ? ready_.back() : 0;
    }

    // Sends count requests to target; each must be answered. The deadline of each is ten
    // times the time-out the suite's programs give a send: it bounds a receiver that does
    // not answer at all (how fast it answers is measured by the link benchmarks). A first
    // request, with a longer deadline, gets the connection in: the receiver may still be
    // accepting the connections queued before ours.
    void sends_answered(uint32_t target, int count)
    {
        constexpr int DEADLINE_MS = 10 * LINK_SEND_TIMEOUT_MS;
        bool connected = false;
        link_send(*link_, target, 4711, 0, 0, 60000, &connected);
        EXPECT_TRUE(connected) << "the receiver never took our connection";
        for (int i = 0; i < count; ++i) {
            bool ok = false;
            int32_t answer = link_send(*link_, target, 4711, uint32_t(i), 1, DEADLINE_MS, &ok);
            EXPECT_TRUE(ok) << "send " << i << " not answered";
            EXPECT_EQ(answer, i + 1);
            link_pump(*link_, 20);
        }
    }

    // CPU seconds a process has used so far (user + system).
    static double cpu_seconds(pid_t pid)
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        size_t close = text.rfind(')');
        if (close == std::string::npos)
            return 0;
        std::istringstream fields(text.substr(close + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; fields >> f; ++i) {
            if (i == 14)
                utime = std::stol(f);
            if (i == 15) {
                stime = std::stol(f);
                break;
            }
        }
        return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    }

    LinkPtr link_;
    uint32_t self_ = 0;
    std::vector<uint32_t> ready_;
};

struct StuckCase {
    int peers;
    int sends_each;
};

class LinkStuckPeersSerial : public LinkAvailability,
                             public ::testing::WithParamInterface<StuckCase> {};

TEST_P(LinkStuckPeersSerial, PeersThatNeverReadTheirAnswersDelayNobody)
{
    uint32_t receiver = start_receiver();
    ASSERT_NE(receiver, 0u);
    size_t before = ready_.size();
    spawn("link_peer", {"stuck", std::to_string(self_), std::to_string(receiver),
                        std::to_string(GetParam().peers), std::to_string(GetParam().sends_each)});
    EXPECT_EQ(wait_ready(before), uint32_t(GetParam().peers));
    sends_answered(receiver, 10);
}

INSTANTIATE_TEST_SUITE_P(Limits, LinkStuckPeersSerial,
                         ::testing::Values(StuckCase{40, 20000}, StuckCase{150, 20000}),
                         [](const auto& info) {
                             return std::to_string(info.param.peers) + "Peers";
                         });

struct HeldCase {
    const char* nofile;   // the receiver's descriptor limit
    const char* maxconn;  // its connections per endpoint (nullptr: the default)
    int held;
};

class LinkHeldConnectionsSerial : public LinkAvailability,
                                  public ::testing::WithParamInterface<HeldCase> {};

TEST_P(LinkHeldConnectionsSerial, IdleConnectionsCannotLockOthersOutNorMakeTheReceiverSpin)
{
    setenv("DMS_PEER_NOFILE", GetParam().nofile, 1);
    if (GetParam().maxconn)
        setenv("DMS_PEER_MAXCONN", GetParam().maxconn, 1);
    uint32_t receiver = start_receiver();
    ASSERT_NE(receiver, 0u);
    pid_t receiver_pid = children_.back();
    size_t before = ready_.size();
    spawn("link_peer", {"hold", std::to_string(self_), std::to_string(receiver),
                        std::to_string(GetParam().held)});
    EXPECT_GT(wait_ready(before), 0u);
    sends_answered(receiver, 5);

    // With everything held open and nothing to do, the receiver sleeps.
    double cpu_before = cpu_seconds(receiver_pid);
    link_pump(*link_, 1000);
    double used = cpu_seconds(receiver_pid) - cpu_before;
    EXPECT_LT(used, 0.3) << "the receiver used " << used << " s of CPU in 1 s while idle";
    sends_answered(receiver, 3);
}

INSTANTIATE_TEST_SUITE_P(Limits, LinkHeldConnectionsSerial,
                         ::testing::Values(HeldCase{"96", nullptr, 3000},
                                           HeldCase{"1024", "64", 3000}),
                         [](const auto& info) {
                             return std::string("Descriptors") + info.param.nofile + "Connections" +
                                    (info.param.maxconn ? info.param.maxconn : "Default");
                         });

using LinkFloodSerial = LinkAvailability;

TEST_F(LinkFloodSerial, FloodsOnOtherConnectionsDoNotHoldUpASend)
{
    // The floods go on until the test ends: a send that waited for them would never be
    // answered.
    setenv("DMS_PEER_QUIET", "1", 1);
    uint32_t receiver = start_receiver();
    ASSERT_NE(receiver, 0u);
    size_t before = ready_.size();
    pid_t act =
        spawn("link_peer", {"actflood", std::to_string(self_), std::to_string(receiver), "0"});
    pid_t posts = spawn("link_peer", {"flood", std::to_string(receiver), "0", "0"});
    wait_ready(before);  // the floods are under way
    sends_answered(receiver, 10);
    // The floods were still going on meanwhile (a post or activation that finds a loaded
    // receiver without room in time is retried, so only a receiver gone for good ends them).
    EXPECT_EQ(wait_exit(act, 0), -1);
    EXPECT_EQ(wait_exit(posts, 0), -1);
}

}  // namespace
