#include "proglink/link_dir.h"
#include "link_testkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

using LinkDir = LinkDirFixture;

TEST(LinkDirDefault, EnvironmentDecidesTheDirectory)
{
    const char* keep_over = std::getenv("DMS_LINK_DIR");
    const char* keep_run = std::getenv("XDG_RUNTIME_DIR");
    std::string over = keep_over ? keep_over : "", run = keep_run ? keep_run : "";
    unsetenv("DMS_LINK_DIR");
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(link_dir_default(), "/run/user/77/dmsuite");
    setenv("XDG_RUNTIME_DIR", "relative/dir", 1);  // not usable: falls back to /tmp
    EXPECT_EQ(link_dir_default(), "/tmp/dmsuite-" + std::to_string(geteuid()));
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(link_dir_default(), "/tmp/dmsuite-" + std::to_string(geteuid()));
    setenv("DMS_LINK_DIR", "/somewhere/else", 1);
    EXPECT_EQ(link_dir_default(), "/somewhere/else");
    over.empty() ? unsetenv("DMS_LINK_DIR") : setenv("DMS_LINK_DIR", over.c_str(), 1);
    run.empty() ? unsetenv("XDG_RUNTIME_DIR") : setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
}

TEST_F(LinkDir, OnlyAPrivateDirectoryOfOurOwnIsAccepted)
{
    ProgLinkFailure why;
    auto words = [&why] { return proglink_failure_text(why); };
    std::string fresh = dir_ + "/fresh";
    ASSERT_TRUE(link_dir_prepare(fresh, &why)) << words();
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::string open_dir = dir_ + "/open";
    ASSERT_EQ(mkdir(open_dir.c_str(), 0755), 0);
    chmod(open_dir.c_str(), 0755);
    EXPECT_FALSE(link_dir_prepare(open_dir, &why));
    EXPECT_EQ(why.code, ProgLinkError::OPEN_TO_OTHERS);
    EXPECT_EQ(words(),
              "link directory " + open_dir + ": is open to other users (mode must be 0700)");

    std::string link_path = dir_ + "/symlinked";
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
    const Case cases[] = {{1000, 1000, true}, {1001, 1000, false}, {0, 1000, false},
                          {1000, 0, false},   {0, 0, true},        {65534, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(link_peer_allowed(c.peer, c.self), c.allowed) << c.peer << " vs " << c.self;
}

// Receives one descriptor over a local socket.
static int receive_fd(int channel)
{
    char byte;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(channel, &msg, 0) != 1)
        return -1;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS)
        return -1;
    int fd;
    std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    return fd;
}

static void send_fd(int channel, int fd)
{
    char byte = 'x';
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    (void)!sendmsg(channel, &msg, 0);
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

    int channel[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, channel), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As user nobody: make a connected pair (its credentials are nobody's), hand one end
        // over and write a frame into the other.
        close(channel[0]);
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(1);
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
            _exit(2);
        send_fd(channel[1], pair[0]);
        LinkFrame f;
        f.msg = 1234;
        std::vector<uint8_t> bytes;
        link_frame_encode(f, bytes);
        (void)!write(pair[1], bytes.data(), bytes.size());
        char wait;
        (void)!read(channel[1], &wait, 1);
        _exit(0);
    }
    close(channel[1]);
    int foreign = receive_fd(channel[0]);
    ASSERT_GE(foreign, 0);
    EXPECT_FALSE(link_peer_check_fd(foreign));
    EXPECT_FALSE(link_adopt_connection(*link, h, foreign));
    link_pump(*link, 30);
    EXPECT_TRUE(got.empty());
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The same path with a pair of our own is accepted and delivers.
    int own[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, own), 0);
    EXPECT_TRUE(link_adopt_connection(*link, h, own[0]));
    LinkFrame f;
    f.msg = 1234;
    std::vector<uint8_t> bytes;
    link_frame_encode(f, bytes);
    ASSERT_EQ(write(own[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_TRUE(pump_until(
        *link, [&] { return !got.empty(); }, 2000));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].msg, 1234u);
    close(own[1]);
}
