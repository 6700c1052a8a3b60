#include "platform/wake_set.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

bool readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

// The set is readable while a member is; a member taken out (an input that has reached its
// end and stays readable for good) no longer wakes it, the others still do, through the same
// descriptor.
TEST(WakeSet, ReadableWhileAMemberIsAndNotForOneTakenOut)
{
    int a[2], b[2];
    ASSERT_EQ(pipe2(a, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(b, O_CLOEXEC), 0);
    WakeSet wake({a[0], b[0]});
    const int fd = wake.fd();
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(readable(fd));
    close(a[1]);  // a has ended: readable for good
    EXPECT_TRUE(readable(fd));
    EXPECT_TRUE(wake.remove(a[0]));
    EXPECT_FALSE(readable(fd));
    EXPECT_FALSE(wake.remove(a[0]));  // not watched any more
    EXPECT_EQ(write(b[1], "x", 1), 1);
    EXPECT_TRUE(readable(fd));
    EXPECT_EQ(wake.fd(), fd);
    EXPECT_FALSE(wake.remove(-1));
    close(a[0]);
    close(b[0]);
    close(b[1]);
}

}  // namespace
