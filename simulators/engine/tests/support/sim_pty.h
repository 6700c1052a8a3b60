// A pseudo-terminal standing in for the module's COM port in tests: the link opens its slave
// as COM5 (through DMS_COM5), the test is the host on the master side. A pseudo-terminal has
// no modem lines, so CTS counts as on.
#pragma once

#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "eventually.h"

struct SimPty {
    using Bytes = std::vector<uint8_t>;
    int master = -1, slave = -1;
    SimPty()
    {
        char name[256];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            std::abort();
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        setenv("DMS_COM5", name, 1);
    }
    ~SimPty()
    {
        unsetenv("DMS_COM5");
        close(slave);
        hang_up();
    }
    SimPty(const SimPty&) = delete;
    SimPty& operator=(const SimPty&) = delete;
    // The far end goes (as an adapter pulled): the link's side hangs up for good.
    void hang_up()
    {
        if (master >= 0)
            close(master);
        master = -1;
    }
    // The rate the link's side runs at (a termios speed code, B115200 ...).
    speed_t speed() const
    {
        termios t{};
        return tcgetattr(slave, &t) == 0 ? cfgetospeed(&t) : B0;
    }
    // Bytes on the line the link has not read yet.
    int unread() const
    {
        int n = 0;
        return ioctl(slave, FIONREAD, &n) == 0 ? n : -1;
    }
    void send(const Bytes& b) { ASSERT_EQ(ssize_t(b.size()), write(master, b.data(), b.size())); }
    // At least n bytes, or what came before the deadline; `serve` runs between two looks (a
    // polled link's timer).
    Bytes receive(size_t n, const std::function<void()>& serve = {})
    {
        Bytes got;
        eventually(
            [&] {
                if (serve)
                    serve();
                pollfd p{master, POLLIN, 0};
                uint8_t buf[256];
                ssize_t k = 0;
                if (poll(&p, 1, 20) > 0 && (k = read(master, buf, sizeof buf)) > 0)
                    got.insert(got.end(), buf, buf + k);
                return got.size() >= n;
            },
            EVENTUALLY_DEADLINE, [] {});  // the poll above waits for the line
        return got;
    }
};
