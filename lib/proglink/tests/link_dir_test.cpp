/*
 * Checks who can get at the link: which directory the environment selects, which directories are
 * accepted, which user ids may connect, and what happens to a real connection from another user.
 * The directory tests call the functions directly and compare the failure code or its text. The
 * connection test needs two sides at once, so a second thread runs the foreign client in a process
 * of its own while the test thread serves the link. Steps that need another user id run only as
 * root.
 */
#include "proglink/link_dir.h"
#include "link_testkit.h"
#include "fresh_process.h"
#include "raw_peer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace fs = std::filesystem;

using LinkDir = LinkDirFixture;

TEST(LinkDirDefault, EnvironmentDecidesTheDirectory)
{
    const char* keep_over = std::getenv("DMS_LINK_DIR");
    const char* keep_run = std::getenv("XDG_RUNTIME_DIR");
    // Copied into strings before the first change, because setenv and unsetenv may invalidate the
    // pointers getenv returned.
    std::string over = keep_over ? keep_over : "", run = keep_run ? keep_run : "";
    unsetenv("DMS_LINK_DIR");
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(link_dir_default(), "/run/user/77/dmsuite");
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not usable: falls back to /tmp
    EXPECT_EQ(link_dir_default(), "/tmp/dmsuite-" + std::to_string(geteuid()));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(link_dir_default(), "/tmp/dmsuite-" + std::to_string(geteuid()));
    // XDG_RUNTIME_DIR is unset at this point, so without the override the answer would be the /tmp
    // path.
    setenv("DMS_LINK_DIR", "/somewhere/else", 1);
    EXPECT_EQ(link_dir_default(), "/somewhere/else");
    // A variable that was set but empty looks the same as an unset one here, and is left unset.
    over.empty() ? unsetenv("DMS_LINK_DIR") : setenv("DMS_LINK_DIR", over.c_str(), 1);
    run.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

TEST_F(LinkDir, OnlyAPrivateDirectoryOfOurOwnIsAccepted)
{
    ProgLinkFailure why;
    // Holds why by reference, so the text is that of the latest failing call.
    auto words = [&why] { return proglink_failure_text(why); };
    std::string fresh = dir_ + "/fresh";
    ASSERT_TRUE(link_dir_prepare(fresh, &why)) << words();
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string open_dir = dir_ + "/open";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
    // The umask cuts the mode given to mkdir: with umask 077 the directory would come out as 0700
    // and be accepted.
    chmod(open_dir.c_str(), 0755);
    EXPECT_FALSE(link_dir_prepare(open_dir, &why));
    EXPECT_EQ(why.code, ProgLinkError::OPEN_TO_OTHERS);
    EXPECT_EQ(words(),
              "link directory " + open_dir + ": is open to other users (mode must be 0700)");

    std::string link_path = dir_ + "/symlinked";
    // The target is the directory accepted above, so only the symbolic link can be the reason for
    // the refusal.
    ASSERT_EQ(symlink(fresh.c_str(), link_path.c_str()), 0);
    EXPECT_FALSE(link_dir_prepare(link_path, &why));
    EXPECT_NE(words().find("symbolic link"), std::string::npos) << words();

    std::string file = dir_ + "/file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    EXPECT_FALSE(link_dir_prepare(file, &why));
    EXPECT_EQ(why.code, ProgLinkError::NOT_DIRECTORY);

    EXPECT_FALSE(link_dir_prepare(dir_ + "/missing/parent", &why));
    EXPECT_EQ(words(), "link directory " + dir_ + "/missing/parent: No such file or directory");
    EXPECT_FALSE(link_open(open_dir, &why));  // the link refuses to start there
    EXPECT_EQ(why.code, ProgLinkError::OPEN_TO_OTHERS);

    // Only root can give a directory away. Its mode is the required 0700, which leaves the owner
    // as the one thing wrong.
    if (geteuid() == 0) {
        std::string foreign = dir_ + "/foreign";
        ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_FALSE(link_dir_prepare(foreign, &why));
        EXPECT_NE(words().find("another user"), std::string::npos) << words();
    }
}

TEST(LinkPeer, OnlyTheSameUserIsAllowed)
{
    struct Case {
        uid_t peer, self;
        bool allowed;
    };
    // Root gets no exception in either direction: 0 against 1000 and 1000 against 0 are both
    // refused.
    const Case cases[] = {{1000, 1000, true}, {1001, 1000, false}, {0, 1000, false},
                          {1000, 0, false},   {0, 0, true},        {65534, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(link_peer_allowed(c.peer, c.self), c.allowed) << c.peer << " vs " << c.self;
}

// Encodes a frame with only msg set; the other fields keep the defaults of LinkFrame.
static std::vector<uint8_t> post_frame(uint32_t msg)
{
    LinkFrame f;
    f.msg = msg;
    std::vector<uint8_t> bytes;
    link_frame_encode(f, bytes);
    return bytes;
}

TEST_F(LinkDir, ConnectionFromAnotherUserIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user (the policy itself is tested above)";
    LinkPtr link = open_link();
    std::vector<LinkMessage> got;
    uint32_t h = link_create(*link, "Target", "target", [&](const LinkMessage& m) {
        got.push_back(m);
        return 0;
    });
    ASSERT_NE(h, 0u);
    // Let another user reach the socket (as a careless set-up might): the link itself must
    // still turn the connection away.
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
    // Connecting to a Unix socket on Linux needs search permission on its directory and write
    // permission on the socket file, hence both chmod calls. Without them the kernel would refuse
    // first and the link's own check would not be reached.
    ASSERT_EQ(chmod(link_endpoint_file(dir_, h, "sock").c_str(), 0666), 0);

    // As user nobody, in a fresh process (fresh_process.h): connect, write a frame and wait for
    // the link to close the connection. The test serves the link meanwhile.
    FreshProcess how;
    // The client body captures nothing, so the socket path is handed over through given.
    how.given = link_endpoint_file(dir_, h, "sock");
    how.limit = 2 * EVENTUALLY_DEADLINE;
    std::atomic<bool> done{false};
    bool refused = false;
    std::thread other([&] {
        refused = in_fresh_process(
            [] {
                // The group has to change first: once the user id is no longer root, setgid would
                // fail.
                ASSERT_EQ(setgid(65534), 0);
                ASSERT_EQ(setuid(65534), 0);
                signal(SIGPIPE, SIG_IGN);  // the link may close the connection before the write
                const int fd = raw_peer_connect(fresh_process_given());
                ASSERT_GE(fd, 0);
                std::vector<uint8_t> bytes = post_frame(1234);
                (void)!write(fd, bytes.data(), bytes.size());
                char byte;
                // End of file and a read error both end the loop.
                while (read(fd, &byte, 1) > 0) {
                }
            },
            how);
        done = true;
    });
    pump_until(
        *link, [&] { return done.load(); }, int(how.limit.count()));
    // refused is a plain bool written by the thread, so it is read only after the join.
    other.join();
    EXPECT_TRUE(refused) << "the connection of another user stayed open";
    // Delivers whatever may still be queued, so that an empty list really means that nothing came
    // through.
    link_dispatch(*link);
    EXPECT_TRUE(got.empty());

    // The same way in from our own user is accepted and delivers.
    int own = raw_peer_connect(link_endpoint_file(dir_, h, "sock"));
    ASSERT_GE(own, 0);
    std::vector<uint8_t> bytes = post_frame(1234);
    ASSERT_EQ(write(own, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_TRUE(pump_until(*link, [&] { return !got.empty(); }));
    // Exactly one message also rules out that the foreign frame, which carries the same number,
    // turns up late.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, 1234u);
    close(own);
}
