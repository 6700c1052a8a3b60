#include "platform/wake_set.h"

#include <sys/epoll.h>
#include <unistd.h>

WakeSet::WakeSet(std::initializer_list<int> fds)
{
    for (int fd : fds)
        add(fd);
}

WakeSet::~WakeSet()
{
    if (epoll_fd_ >= 0)
        ::close(epoll_fd_);
}

bool WakeSet::add(int fd)
{
    if (fd < 0)
        return false;
    if (epoll_fd_ < 0)
        epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    if (epoll_fd_ < 0)
        return false;
    // Level-triggered: the set stays readable for as long as a member has input waiting,
    // exactly as the member itself would be.
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) == 0;
}

bool WakeSet::remove(int fd)
{
    return fd >= 0 && epoll_fd_ >= 0 && epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr) == 0;
}
