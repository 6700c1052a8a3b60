/*
 * Exercises endpoints from creation to removal: listing, activation, lookup, change stamps, posts
 * and sends, broken input, dead owners, instance locks and post time-outs. Mostly two links in one
 * process play two programs, and the receiving one gets its messages only when the test dispatches
 * or pumps it. Handlers record what arrives in local vectors or counters, which the checks then
 * read. A helper process is started where an owner has to die without cleaning up, and a server
 * thread where the receiver must work while a post is in progress.
 */
#include "proglink/instance_lock.h"
#include "eventually.h"
#include "link_testkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace fs = std::filesystem;

using LinkEndpoints = LinkDirFixture;

// Makes a handler that appends the message to into and returns answer. The vector is held by
// reference and must still exist whenever the handler runs; the answer is copied.
static LinkHandler recorder(std::vector<LinkMessage>& into, int32_t answer = 0)
{
    return [&into, answer](const LinkMessage& m) {
        into.push_back(m);
        return answer;
    };
}

TEST_F(LinkEndpoints, ListShowsLiveEndpointsMostRecentlyActivatedFirst)
{
    LinkPtr a = open_link(), b = open_link();
    uint32_t first = link_create(*a, "LOM436-D", "QV LOM436-D simulator", nullptr);
    uint32_t second = link_create(*b, "LomEditorWndClass", "LomEditor - demo.lmc", nullptr);
    uint32_t third =
        link_create(*b, "ZolthardcopyPreviewWndClass", "Preview (QV Hardcopy)", nullptr);
    for (uint32_t h : {first, second, third}) {
        // Handles stay within 1 to 0x7FFFFFFF, so 0 is free to mean "none" and a handle also fits
        // a positive int32_t.
        EXPECT_GT(h, 0u);
        EXPECT_LE(h, 0x7FFFFFFFu);
    }
    // Reads the list through link a, although two of the three endpoints belong to b: the list
    // covers the whole directory.
    auto order = [&] {
        std::vector<uint32_t> hs;
        for (const LinkEndpoint& ep : link_list(*a))
            hs.push_back(ep.handle);
        return hs;
    };
    // A new endpoint goes to the front, so without any activation the order is the reverse of
    // creation.
    EXPECT_EQ(order(), (std::vector<uint32_t>{third, second, first}));
    // Only first moves; third and second keep their order behind it.
    ASSERT_TRUE(link_set_active(*a, first));
    EXPECT_EQ(order(), (std::vector<uint32_t>{first, third, second}));

    // An activation request from another program moves the target to the front too.
    ASSERT_TRUE(link_activate(*a, second));
    // The request is a message to b, which has to dispatch before the new order is checked.
    link_dispatch(*b);
    EXPECT_EQ(order().front(), second);

    std::vector<LinkEndpoint> all = link_list(*b);
    auto it = std::find_if(all.begin(), all.end(), [&](auto& e) { return e.handle == first; });
    ASSERT_NE(it, all.end());
    EXPECT_EQ(it->cls, "LOM436-D");
    EXPECT_EQ(it->title, "QV LOM436-D simulator");
    // Both links live in this process, so its own pid is expected.
    EXPECT_EQ(it->pid, getpid());

    link_destroy(*b, second);
    EXPECT_EQ(order(), (std::vector<uint32_t>{first, third}));
    EXPECT_FALSE(fs::exists(dir_ + "/" + std::to_string(second) + ".sock"));
}

TEST_F(LinkEndpoints, AnActivatedEndpointIsInFrontWhileItsHandlerRuns)
{
    // The handler may tell a peer at once (a post, an answer); the peer must then find the
    // endpoint in front. Activations in a row, and after another endpoint's, each count.
    LinkPtr a = open_link(), b = open_link();
    uint32_t other = link_create(*a, "Other", "other", nullptr);
    std::vector<uint32_t> front_seen;
    // Activation requests arrive as control messages. The handler looks at the list through the
    // other link, as a peer would at that moment.
    uint32_t target = link_create(*b, "Target", "target", [&](const LinkMessage& m) {
        if (m.kind == LINK_CTRL)
            front_seen.push_back(link_list(*a).front().handle);
        return 0;
    });
    // Puts the other endpoint in front first; the target was created last and would otherwise be
    // there already.
    ASSERT_TRUE(link_set_active(*a, other));
    ASSERT_TRUE(link_activate(*a, target));
    ASSERT_TRUE(link_activate(*a, target));
    // The comma expression dispatches on each try and then tests the count. Two requests in a row
    // must give two handler calls, not one merged call.
    ASSERT_TRUE(eventually([&] { return link_dispatch(*b), front_seen.size() == 2; }));
    // Takes the front away from the target again, so that the third entry depends on the third
    // request and not on the earlier ones.
    ASSERT_TRUE(link_set_active(*a, other));
    ASSERT_TRUE(link_activate(*a, target));
    ASSERT_TRUE(eventually([&] { return link_dispatch(*b), front_seen.size() == 3; }));
    EXPECT_EQ(front_seen, (std::vector<uint32_t>{target, target, target}));
}

TEST_F(LinkEndpoints, FindByClassAndTitle)
{
    LinkPtr a = open_link(), b = open_link();
    uint32_t sim = link_create(*a, "LOM436-D", "QV LOM436-D simulator", nullptr);
    uint32_t editor = link_create(*a, "LomEditorWndClass", "LomEditor - C:\\x.lmc", nullptr);
    uint32_t preview = link_create(*a, "Preview", "Preview (QV Hardcopy)", nullptr);

    EXPECT_EQ(link_find_class(*b, "LOM436-D"), sim);
    EXPECT_EQ(link_find_class(*b, "lom436-d"), 0u);  // classes compare exactly
    EXPECT_EQ(link_find_class(*b, "LOM436"), 0u);

    struct Case {
        LinkMatch how;
        const char* text;
        uint32_t expect;
    };
    // The misses lie close to hits: "simulator" is inside a title but does not begin it, and the
    // EQUALS text without its closing bracket is one character short.
    const Case cases[] = {
        {LinkMatch::PREFIX, "LomEditor", editor},
        {LinkMatch::PREFIX, "QV LOM", sim},
        {LinkMatch::PREFIX, "simulator", 0},
        {LinkMatch::EQUALS, "Preview (QV Hardcopy)", preview},
        {LinkMatch::EQUALS, "Preview (QV Hardcopy", 0},
        {LinkMatch::CONTAINS, "Hardcopy)", preview},
        {LinkMatch::CONTAINS, "simulator", sim},
        {LinkMatch::CONTAINS, "nothing like it", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(link_find_title(*b, c.how, c.text), c.expect) << c.text;

    // Titles change under their owner; newlines cannot forge record fields.
    ASSERT_TRUE(link_set_title(*a, editor, "Zolt Terminal - COM3:\nclass=evil"));
    EXPECT_EQ(link_find_title(*b, LinkMatch::CONTAINS, "Zolt Terminal - COM3:"), editor);
    EXPECT_EQ(link_find_class(*b, "evil"), 0u);
    EXPECT_EQ(link_find_class(*b, "LomEditorWndClass"), editor);
}

TEST_F(LinkEndpoints, ListStampChangesWithEveryChangeOfTheList)
{
    LinkPtr a = open_link(), b = open_link();
    // The registry's clock is coarse: set the folder's time far back before each change, so
    // that the change is always seen as one.
    auto back_date = [&] {
        // Access and modification time both become one second after the epoch. The stamp is read
        // after that, so a later change, which sets the current time, gives a different one.
        const timespec old[2] = {{1, 0}, {1, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, dir_.c_str(), old, 0), 0);
        return link_list_stamp(*b);
    };
    uint64_t before = back_date();
    EXPECT_NE(before, 0u);
    EXPECT_EQ(link_list_stamp(*b), before);  // nothing changed
    const uint32_t editor = link_create(*a, "LomEditorWndClass", "LomEditor - a.lmc", nullptr);
    EXPECT_NE(link_list_stamp(*b), before);

    before = back_date();
    // The set of endpoints stays the same here; a new title alone must change the stamp.
    ASSERT_TRUE(link_set_title(*a, editor, "LomEditor - b.lmc"));
    EXPECT_NE(link_list_stamp(*b), before);

    before = back_date();
    link_destroy(*a, editor);
    EXPECT_NE(link_list_stamp(*b), before);
    EXPECT_EQ(link_find_class(*b, "LomEditorWndClass"), 0u);
}

TEST_F(LinkEndpoints, ACachedListIsReadAgainWhenTheStampChangesOrItIsOld)
{
    LinkPtr a = open_link(), b = open_link();
    // The folder's time set back to one moment: the stamp stays the same across a change.
    auto back_date = [&] {
        const timespec old[2] = {{1, 0}, {1, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, dir_.c_str(), old, 0), 0);
    };
    // The cache belongs to the caller and carries the list, with its stamp and age, from one call
    // to the next.
    LinkListCache cache;
    auto cached = [&](int max_age_ms) {
        std::vector<uint32_t> hs;
        for (const LinkEndpoint& ep : link_list_cached(*b, cache, max_age_ms))
            hs.push_back(ep.handle);
        return hs;
    };
    // One hour in milliseconds, far longer than the test runs, so age cannot cause a read in the
    // calls that use it.
    constexpr int YOUNG = 3600 * 1000;
    const uint32_t sim = link_create(*a, "LOM436-D", "QV LOM436-D simulator", nullptr);
    // Has to come before the first cached read: the cache then remembers the same stamp that the
    // second back_date restores after the editor is created.
    back_date();
    EXPECT_EQ(cached(YOUNG), std::vector<uint32_t>{sim});
    const uint32_t editor = link_create(*a, "LomEditorWndClass", "LomEditor - a.lmc", nullptr);
    back_date();
    EXPECT_EQ(cached(YOUNG), std::vector<uint32_t>{sim});        // same stamp, young: not read
    EXPECT_EQ(cached(0), (std::vector<uint32_t>{editor, sim}));  // too old: read again
    // No back_date follows, so the folder keeps the time of this change and the hour-long age
    // limit does not matter.
    link_destroy(*a, editor);
    EXPECT_EQ(cached(YOUNG), std::vector<uint32_t>{sim});  // the stamp has changed
}

TEST_F(LinkEndpoints, PostsArriveInOrderAndPostsToGoneWindowsFail)
{
    LinkPtr receiver = open_link(), sender = open_link();
    std::vector<LinkMessage> got;
    uint32_t h = link_create(*receiver, "Target", "target", recorder(got));
    ASSERT_NE(h, 0u);
    // The complement in lparam uses the high bits too: for i = 0 it is 0xFFFFFFFF, which must
    // arrive unchanged.
    for (uint32_t i = 0; i < 100; ++i)
        ASSERT_TRUE(link_post(*sender, h, 1024 + 1, i, ~i));
    // Entries are message, wparam, lparam. They follow the 100 single posts on the same
    // connection, so they land at got[100] to got[102].
    LinkPost batch[] = {{1034, 0, 0}, {1037, 0x6261, 0x63}, {1034, 3, 0}};
    ASSERT_TRUE(link_post_batch(*sender, h, batch));
    ASSERT_TRUE(pump_until(*receiver, [&] { return got.size() == 103; }));
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(got[i].wparam, i);
        EXPECT_EQ(got[i].lparam, ~i);
        EXPECT_EQ(got[i].kind, LINK_POST);
        EXPECT_EQ(got[i].target, h);
    }
    EXPECT_EQ(got[101].msg, 1037u);
    EXPECT_EQ(got[101].wparam, 0x6261u);
    EXPECT_EQ(got[102].wparam, 3u);

    link_destroy(*receiver, h);
    auto start = std::chrono::steady_clock::now();
    // Four kinds of bad target: a destroyed endpoint, a handle that was not created here, zero,
    // and a number above the handle range.
    EXPECT_FALSE(link_post(*sender, h, 1025, 0, 0));
    EXPECT_FALSE(link_post(*sender, 12345, 1025, 0, 0));
    EXPECT_FALSE(link_post(*sender, 0, 1025, 0, 0));
    EXPECT_FALSE(link_post(*sender, 0x80000000u, 1025, 0, 0));
    // Starts as true so that the failing send has to clear it. The returned 0 alone would not do,
    // since a handler may also answer 0.
    bool ok = true;
    EXPECT_EQ(link_send(*sender, h, 1044, 0, 0, 60000, &ok), 0);
    EXPECT_FALSE(ok);
    // At once, not after the send's time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(LinkEndpoints, ProgramTalksToItsOwnWindowsDirectly)
{
    LinkPtr link = open_link();
    std::vector<LinkMessage> got;
    uint32_t h = link_create(*link, "Self", "self", recorder(got, 77));
    bool ok = false;
    // The handler runs inside link_send and its 77 comes straight back. Nothing dispatches this
    // link meanwhile, so a queued request could not be answered.
    EXPECT_EQ(link_send(*link, h, 1044, 1, 2, 1000, &ok), 77);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(link_post(*link, h, 1025, 5, 6));
    EXPECT_TRUE(link_request_close(*link, h));
    ASSERT_EQ(got.size(), 1u);  // the send; the post and the close wait for dispatch
    // The result counts the messages handled: the post and the close request, in the order they
    // were made.
    EXPECT_EQ(link_dispatch(*link), 2);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].msg, 1025u);
    EXPECT_EQ(got[2].kind, LINK_CTRL);
    EXPECT_EQ(got[2].msg, LINK_CTRL_CLOSE);
    EXPECT_EQ(got[1].sender, h);  // the first endpoint speaks for the program
}

TEST_F(LinkEndpoints, GarbageOnAConnectionDropsOnlyThatConnection)
{
    LinkPtr receiver = open_link(), sender = open_link();
    std::vector<LinkMessage> got;
    uint32_t h = link_create(*receiver, "Target", "target", recorder(got));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The frame is well formed, but the receiver has sent no request that it could answer.
    LinkFrame reply;
    reply.kind = LINK_REPLY;
    std::vector<uint8_t> reply_bytes;
    link_frame_encode(reply, reply_bytes);
    const Case cases[] = {
        {"not a frame", std::vector<uint8_t>(64, 0xEE)},
        {"a reply nobody asked for", reply_bytes},
        {"half a frame, then gone",
         std::vector<uint8_t>(reply_bytes.begin(), reply_bytes.begin() + 10)},
    };
    // Writes to the socket directly, since link_post would only produce proper frames. Closing
    // before the pump lets the receiver find the bytes and the end of the connection together.
    for (const Case& c : cases) {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::string path = dir_ + "/" + std::to_string(h) + ".sock";
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
        close(fd);
        link_pump(*receiver, 20);
        EXPECT_TRUE(got.empty()) << c.what;
    }
    // The endpoint must still take a normal post after all three broken connections, and that post
    // must be the first message recorded.
    ASSERT_TRUE(link_post(*sender, h, 1025, 1, 2));
    EXPECT_TRUE(pump_until(*receiver, [&] { return got.size() == 1; }));
}

TEST_F(LinkEndpoints, StaleEndpointOfADeadProgramIsIgnoredAndCleaned)
{
    LinkPtr link = open_link();
    std::vector<LinkMessage> got;
    uint32_t self = link_create(*link, "Test", "test", recorder(got));
    pid_t pid =
        spawn("link_peer", {"echo", std::to_string(self), "LOM412-B", "QV LOM412-B simulator"});
    ASSERT_TRUE(pump_until(*link, [&] { return !got.empty(); }));
    // The helper reports its own handle in wparam of its READY message.
    uint32_t peer = got[0].wparam;
    EXPECT_EQ(got[0].msg, PEER_READY);
    EXPECT_EQ(link_find_class(*link, "LOM412-B"), peer);
    kill_child(pid);  // SIGKILL: no chance to clean up

    // The lookup has to notice by itself that the owner is gone, as the killed helper could not
    // withdraw its endpoint.
    EXPECT_EQ(link_find_class(*link, "LOM412-B"), 0u);
    EXPECT_FALSE(link_alive(*link, peer));
    // An endpoint has three files named after its handle; none may be left once the lookups above
    // have returned.
    for (const char* ext : {"info", "sock", "lock"})
        EXPECT_FALSE(fs::exists(dir_ + "/" + std::to_string(peer) + "." + ext)) << ext;
    EXPECT_FALSE(link_post(*link, peer, 1025, 0, 0));
}

TEST_F(LinkEndpoints, OneInstancePerKey)
{
    LinkPtr link = open_link();
    {
        // The inner block ends the life of these locks, which is what releases the key for the
        // claim after it.
        InstanceLock first, second;
        EXPECT_TRUE(instance_claim(*link, "LOM436-D", first));
        // The key is refused even to the same link in the same process; a different key is not
        // affected.
        EXPECT_FALSE(instance_claim(*link, "LOM436-D", second));
        InstanceLock other;
        EXPECT_TRUE(instance_claim(*link, "QV Hardcopy", other));
    }
    InstanceLock again;
    EXPECT_TRUE(instance_claim(*link, "LOM436-D", again));  // released with its holder

    EXPECT_EQ(instance_lock_name("QV Hardcopy"), "instance-QV_Hardcopy.lock");
    // Slashes become underscores while dots stay, so "../../etc/passwd" turns into one file name
    // and cannot lead out of the directory.
    EXPECT_EQ(instance_lock_name("../../etc/passwd"), "instance-.._.._etc_passwd.lock");

    auto start = std::chrono::steady_clock::now();
    // With no such owner the call waits the full 60 ms and then returns 0, which the time check
    // below confirms.
    EXPECT_EQ(instance_wait_owner(*link, "Nobody", 60), 0u);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
    uint32_t h = link_create(*link, "Owner", "owner", nullptr);
    EXPECT_EQ(instance_wait_owner(*link, "Owner", 60), h);
}

TEST_F(LinkEndpoints, LargeBatchSucceedsWhileTheReceiverKeepsTakingIt)
{
    // The batch is far larger than a connection holds and the receiver needs longer than
    // the post time-out to take it all, but never stalls anywhere near that long: the post
    // must succeed. The receiver's pace (a pause every 100 messages, 2.4 s in all) makes the
    // post outlast the time-out on any machine even though the connection's buffers hold the
    // last few thousand messages when the post returns, while the longest gap stays a small
    // part of the time-out.
    constexpr uint32_t COUNT = 30000;
    constexpr auto TIMEOUT = std::chrono::milliseconds(1000);
    LinkPtr receiver = open_link(),
            sender = open_link({.post_timeout_ms = int(TIMEOUT.count()), .send_buffer = 64 << 10});
    // Atomic because the handler runs on the server thread while the test thread reads the values.
    std::atomic<uint32_t> got{0};
    std::atomic<bool> in_order{true};
    uint32_t h = link_create(*receiver, "Slow", "slow", [&](const LinkMessage& m) {
        // got still holds the number of earlier messages, which equals the index the sender put
        // into wparam: the first message carries 0 and finds 0.
        if (m.wparam != got)
            in_order = false;
        // 30000 messages make 300 pauses of 8 ms, which gives the 2.4 s named above; a single
        // pause is under a hundredth of the 1000 ms time-out.
        if (++got % 100 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(8));  // the receiver's work
        return 0;
    });
    std::atomic<bool> stop{false};
    // From here until the join only this thread pumps the receiver, so the test thread is free to
    // block in the post.
    std::thread server([&] {
        while (!stop)
            link_pump(*receiver, 5);
    });
    std::vector<LinkPost> batch(COUNT);
    for (uint32_t i = 0; i < COUNT; ++i)
        batch[i] = {1025, i, 0};
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(link_post_batch(*sender, h, batch));
    auto took = std::chrono::steady_clock::now() - start;
    // The post returns once the last bytes are handed to the connection, so the receiver may still
    // have messages to take.
    EXPECT_TRUE(eventually([&] { return got == COUNT; }));
    stop = true;
    // The thread uses receiver, stop and the counters by reference, so it must end before they go
    // out of scope.
    server.join();
    EXPECT_EQ(got.load(), COUNT);
    EXPECT_TRUE(in_order);
    EXPECT_GT(took, TIMEOUT) << "the case did not outlast the time-out";

    // A receiver that takes nothing makes the same post fail after the time-out (and not
    // hang).
    LinkPtr idle = open_link();
    // Nothing pumps this link, so its connection fills up and the post then makes no progress.
    uint32_t idle_h = link_create(*idle, "Idle", "idle", nullptr);
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link_post_batch(*sender, idle_h, batch));
    took = std::chrono::steady_clock::now() - start;
    // The lower bound shows that the sender waited its full 1000 ms before giving up, the upper
    // one that it did give up.
    EXPECT_GE(took, TIMEOUT);
    EXPECT_LT(took, EVENTUALLY_DEADLINE);
}
