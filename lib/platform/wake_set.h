// One descriptor that is readable while any of several is: a wait that watches a single
// descriptor (a port's cancel, the program link's) then wakes for each of them, say for a
// signal and for a key on the console alike.
//
//     WakeSet wake({signal_fd(), con.in_fd});
//     pc.cancel_fd = wake.fd();
//
// A descriptor that cannot be watched (a regular file or /dev/null as input, which are always
// ready) is left out; add() says so.
#pragma once

#include <initializer_list>

class WakeSet {
public:
    WakeSet() = default;
    explicit WakeSet(std::initializer_list<int> fds);
    ~WakeSet();
    WakeSet(const WakeSet&) = delete;
    WakeSet& operator=(const WakeSet&) = delete;

    // Watches fd for input too; false when it cannot be watched (closed, a regular file, or
    // no set could be made). A negative fd is nothing to watch: false.
    bool add(int fd);
    // Stops watching fd (one that has reached its end and stays readable for good, say); the
    // set's own descriptor stays the same. False when fd was not watched.
    bool remove(int fd);
    // The descriptor to wait on; -1 when no set could be made.
    int fd() const { return epoll_fd_; }

private:
    int epoll_fd_ = -1;
};
