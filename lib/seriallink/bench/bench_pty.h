// The line of a benchmark's module: a pseudo-terminal pair set raw, its slave side kept open so
// that the line stays up between the port's opens. The module reads and answers on master; the
// port opens slave.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

struct BenchPty {
    int master = -1;
    int slave_fd = -1;
    std::string slave;

    BenchPty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        grantpt(master);
        unlockpt(master);
        slave = ptsname(master);
        slave_fd = open(slave.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave_fd, &t);
        cfmakeraw(&t);
        tcsetattr(slave_fd, TCSANOW, &t);
    }
    ~BenchPty()
    {
        close(slave_fd);
        close(master);
    }
    BenchPty(const BenchPty&) = delete;
    BenchPty& operator=(const BenchPty&) = delete;
};
