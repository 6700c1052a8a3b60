#include "platform/serial_device.h"
#include "eventually.h"
#include "fresh_process.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// A pseudo-terminal pair: the test holds the master, the code under test opens the slave.
struct Pty {
    int master = -1;
    int slave = -1;  // kept open so the master never reads EIO while the device is reopened
    std::string path;

    Pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            std::abort();
        path = ptsname(master);
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    termios settings() const
    {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }
    void put(const std::string& s) const
    {
        ASSERT_EQ(::write(master, s.data(), s.size()), ssize_t(s.size()));
    }
    std::string take(size_t n, int ms = 1000) const
    {
        std::string out;
        while (out.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0)
                break;
            char buf[256];
            ssize_t got = ::read(master, buf, std::min(sizeof buf, n - out.size()));
            if (got <= 0)
                break;
            out.append(buf, size_t(got));
        }
        return out;
    }
    void close_master()
    {
        ::close(master);
        master = -1;
    }
};

// Waits until the slave reports n bytes in its input queue (bytes written to the master
// arrive through the line discipline a moment later).
bool await_input(SerialDevice& dev, int n)
{
    return eventually([&] { return serial_input_count(dev) >= n; });
}

TEST(SerialDevice, OpensRaw8N1WithTheRequestedRateAndHandshake)
{
    struct Case {
        int baud;
        bool handshake;
        speed_t code;
    };
    const Case cases[] = {{9600, false, B9600},
                          {115200, true, B115200},
                          {921600, false, B921600},
                          {1200, true, B1200}};
    for (const Case& c : cases) {
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, c.baud, c.handshake)) << dev.error;
        termios t = pty.settings();
        EXPECT_EQ(cfgetospeed(&t), c.code) << c.baud;
        EXPECT_EQ(cfgetispeed(&t), c.code) << c.baud;
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.handshake) << c.baud;
        EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
        EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        EXPECT_EQ(t.c_oflag & OPOST, 0u);
        EXPECT_EQ(serial_get_baud(dev), c.baud);
        serial_close(dev);
    }
}

TEST(SerialDevice, RateAndHandshakeChangeOnAnOpenDevice)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 9600, false));
    EXPECT_TRUE(serial_set_baud(dev, 460800));
    termios t = pty.settings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B460800));
    EXPECT_FALSE(serial_set_baud(dev, 12345));  // not a termios rate: refused, old rate stays
    EXPECT_EQ(dev.last, PlatformError::SETUP);
    EXPECT_EQ(serial_get_baud(dev), 460800);
    EXPECT_TRUE(serial_set_handshake(dev, true));
    t = pty.settings();
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(cfgetospeed(&t), speed_t(B460800));
    EXPECT_TRUE(serial_set_handshake(dev, false));
    t = pty.settings();
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
}

// A rate the driver does not take is refused at opening and when set; the old one stays.
TEST(SerialDevice, ARateTheDriverRefusesLeavesTheOldOne)
{
    Pty pty;
    SerialDevice dev;
    dev.refuses_rate = [](int baud) { return baud == 230400; };
    EXPECT_FALSE(serial_open(dev, pty.path, 230400, false));
    EXPECT_EQ(dev.last, PlatformError::SETUP);
    EXPECT_NE(dev.error.find("does not take 230400 baud"), std::string::npos) << dev.error;
    ASSERT_TRUE(serial_open(dev, pty.path, 9600, false));
    EXPECT_FALSE(serial_set_baud(dev, 230400));
    EXPECT_EQ(dev.last, PlatformError::SETUP);
    EXPECT_EQ(serial_get_baud(dev), 9600);
    EXPECT_EQ(dev.baud, 9600);
    EXPECT_TRUE(serial_set_baud(dev, 115200));
    EXPECT_EQ(serial_get_baud(dev), 115200);
}

// A rate whose setting fails for another reason than a refusal says so, and the old rate stays.
TEST(SerialDevice, ARateThatFailsIsNoRefusal)
{
    Pty pty;
    SerialDevice dev;
    dev.fails_rate = [](int baud) { return baud == 57600; };
    ASSERT_TRUE(serial_open(dev, pty.path, 9600, false));
    EXPECT_FALSE(serial_set_baud(dev, 57600));
    EXPECT_EQ(dev.last, PlatformError::IO);
    EXPECT_NE(dev.error.find("Input/output error"), std::string::npos) << dev.error;
    EXPECT_EQ(serial_get_baud(dev), 9600);
}

TEST(SerialDevice, OpenFailuresSayWhy)
{
    std::string dir = std::filesystem::temp_directory_path() / "dms-serial-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    std::string plain = dir + "/plain";
    std::ofstream(plain) << "x";
    std::string sock = dir + "/sock";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::filesystem::create_directory(dir + "/ttyDIR");
    Pty pty;
    struct Case {
        std::string path;
        int baud;
        PlatformError error;
        const char* words;
    };
    const Case cases[] = {
        {dir + "/ttyUSB9", 9600, PlatformError::MISSING, "does not exist"},
        {plain, 9600, PlatformError::NOT_A_TTY, "not a serial device"},
        {sock, 9600, PlatformError::NOT_A_TTY, "is a socket, not a serial device"},
        {dir + "/ttyDIR", 9600, PlatformError::NOT_A_TTY, "is a directory, not a serial device"},
        {pty.path, 12345, PlatformError::SETUP, "not supported"},
    };
    for (const Case& c : cases) {
        SerialDevice dev;
        EXPECT_FALSE(serial_open(dev, c.path, c.baud, false)) << c.path;
        EXPECT_FALSE(serial_is_open(dev));
        EXPECT_EQ(dev.last, c.error) << c.path;
        EXPECT_NE(dev.error.find(c.words), std::string::npos) << dev.error;
    }
    close(listener);
    std::filesystem::remove_all(dir);
}

TEST(SerialDevice, PermissionDeniedNamesTheGroup)
{
    Pty pty;
    ASSERT_EQ(chmod(pty.path.c_str(), 0660), 0);
    // Give the device a group of its own as serial adapters have ("dialout").
    const group* dialout = getgrnam("dialout");
    if (geteuid() == 0 && dialout) {
        ASSERT_EQ(chown(pty.path.c_str(), 0, dialout->gr_gid), 0);
    }
    EXPECT_TRUE(in_fresh_process([&] {
        // A user outside the device's group (as root, become nobody).
        if (geteuid() == 0) {
            ASSERT_EQ(setgroups(0, nullptr), 0);
            ASSERT_EQ(setgid(65534), 0);
            ASSERT_EQ(setuid(65534), 0);
        } else {
            ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
        }
        SerialDevice dev;
        EXPECT_FALSE(serial_open(dev, pty.path, 9600, false));
        EXPECT_EQ(dev.last, PlatformError::PERMISSION);
        if (dialout) {
            EXPECT_NE(dev.error.find("group 'dialout'"), std::string::npos) << dev.error;
        }
    }));
}

// serial_open_if opens the device whose inode it checked, never what the name leads to a
// moment later: a name that is made to lead to another pseudo-terminal between the look and
// the open still opens the first; a device refused is not opened.
TEST(SerialDevice, AnOpenIfOpensTheDeviceItCheckedOrNone)
{
    std::string dir = std::filesystem::temp_directory_path() / "dms-serial-XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string name = dir + "/ttyS9";
    Pty first, second;
    ASSERT_EQ(symlink(first.path.c_str(), name.c_str()), 0);
    struct stat want {};
    ASSERT_EQ(stat(first.path.c_str(), &want), 0);

    SerialDevice dev;
    const bool opened = serial_open_if(
        dev, name, 9600, false,
        [&](const struct stat& st) {
            // Another program takes the name while the device is checked.
            std::filesystem::remove(name);
            std::filesystem::create_symlink(second.path, name);
            return st.st_rdev == want.st_rdev;
        },
        "refused");
    ASSERT_TRUE(opened) << dev.error;
    ASSERT_EQ(::write(dev.fd, "1", 1), 1);
    EXPECT_EQ(first.take(1), "1");
    EXPECT_EQ(second.take(1, 50), "");
    serial_close(dev);

    SerialDevice other;
    EXPECT_FALSE(serial_open_if(
        other, second.path, 9600, false, [](const struct stat&) { return false; }, "another line"));
    EXPECT_FALSE(serial_is_open(other));
    EXPECT_EQ(other.last, PlatformError::MISSING);
    EXPECT_EQ(other.error, "another line");
    // A name that leads nowhere says so as serial_open does.
    EXPECT_FALSE(serial_open_if(
        other, dir + "/none", 9600, false, [](const struct stat&) { return true; },
        "another line"));
    EXPECT_NE(other.error.find("does not exist"), std::string::npos) << other.error;
    std::filesystem::remove_all(dir);
}

TEST(SerialDevice, ASecondOpenFailsWhileTheFirstHoldsTheDevice)
{
    Pty pty;
    SerialDevice first;
    ASSERT_TRUE(serial_open(first, pty.path, 9600, false));

    SerialDevice second;
    EXPECT_FALSE(serial_open(second, pty.path, 9600, false));
    EXPECT_EQ(second.last, PlatformError::BUSY);
    EXPECT_NE(second.error.find("in use"), std::string::npos);

    // Another process: this one's device, handed over.
    FreshProcess how;
    how.given = pty.path;
    EXPECT_TRUE(in_fresh_process(
        [] {
            SerialDevice other;
            EXPECT_FALSE(serial_open(other, fresh_process_given(), 9600, false));
            EXPECT_EQ(other.last, PlatformError::BUSY);
        },
        how));

    serial_close(first);
    EXPECT_TRUE(serial_open(second, pty.path, 9600, false)) << second.error;
}

TEST(SerialDevice, QueuesReadAndWrite)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
    EXPECT_EQ(serial_input_count(dev), 0);
    uint8_t buf[16];
    EXPECT_EQ(serial_read(dev, buf, sizeof buf), 0);  // nothing there: no wait, no error
    EXPECT_FALSE(serial_wait_input(dev, 5));

    pty.put("hello");
    ASSERT_TRUE(await_input(dev, 5));
    EXPECT_EQ(serial_input_count(dev), 5);
    EXPECT_TRUE(serial_wait_input(dev, 5));
    EXPECT_EQ(serial_read(dev, buf, 2), 2);
    EXPECT_EQ(serial_input_count(dev), 3);
    EXPECT_EQ(serial_read(dev, buf, sizeof buf), 3);
    EXPECT_EQ(serial_input_count(dev), 0);

    const uint8_t out[] = {0x12, 0x01, 0x49, 0x5C};
    EXPECT_EQ(serial_write(dev, out, sizeof out, 1000), sizeof out);
    EXPECT_TRUE(serial_drain_output(dev, 1000));
    EXPECT_EQ(pty.take(4), std::string("\x12\x01\x49\x5C", 4));
    EXPECT_EQ(serial_output_count(dev), 0);
    EXPECT_EQ(serial_error_flags(dev), 0);
}

TEST(SerialDevice, AWriteNobodyTakesEndsAtItsTimeOut)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
    std::vector<uint8_t> lots(1 << 20, 'x');  // far more than the pty buffers hold
    size_t put = serial_write(dev, lots.data(), lots.size(), 30);
    EXPECT_LT(put, lots.size());
    EXPECT_EQ(dev.last, PlatformError::IO);
}

// A stop ends a write nobody takes: at once when its descriptor is readable and it says so;
// a descriptor readable for another reason is asked about once a tick, never in a spin,
// and the write goes on to its time-out.
TEST(SerialDevice, AWriteNobodyTakesEndsWhenItsStopSaysSo)
{
    struct Case {
        bool stop;
        bool use_fd;
        int timeout_ms;
        PlatformError last;
    };
    const Case cases[] = {
        {true, true, 60000, PlatformError::NONE},
        {true, false, 60000, PlatformError::NONE},
        {false, true, 200, PlatformError::IO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stop) + " " + std::to_string(c.use_fd));
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
        int wake[2];
        ASSERT_EQ(pipe(wake), 0);
        ASSERT_EQ(write(wake[1], "w", 1), 1);  // readable all along
        int asked = 0;
        const std::function<bool()> ask = [&] {
            ++asked;
            return c.stop;
        };
        std::vector<uint8_t> lots(1 << 20, 'x');
        const size_t put = serial_write(dev, lots.data(), lots.size(), c.timeout_ms,
                                        {.asked = &ask, .fd = c.use_fd ? wake[0] : -1});
        EXPECT_LT(put, lots.size());
        EXPECT_EQ(dev.last, c.last);
        if (c.stop)
            EXPECT_EQ(asked, 1);
        else
            EXPECT_LE(asked, 2 * c.timeout_ms / 10);
        close(wake[0]);
        close(wake[1]);
    }
}

// A pseudo-terminal counts nothing of its output: what may still be ahead of a new byte is what
// was handed over that the line cannot have carried yet at the rate, never more than was
// handed; what is left goes on at a new rate.
TEST(SerialDevice, WhatIsAheadOnAPseudoTerminalIsWhatTheLineCannotHaveCarried)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 1200, false));
    EXPECT_EQ(serial_output_ahead(dev), 0);
    const std::vector<uint8_t> out(600, 'a');  // five seconds of line at 1200 baud
    const auto before = std::chrono::steady_clock::now();
    ASSERT_EQ(serial_write(dev, out.data(), out.size(), 1000), out.size());
    const long ahead = serial_output_ahead(dev);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - before)
                        .count();
    EXPECT_LE(ahead, 600);
    EXPECT_GE(ahead, 600 - 120 * (ms + 1) / 1000 - 1);
    ASSERT_TRUE(serial_set_baud(dev, 115200));
    EXPECT_LE(serial_output_ahead(dev), ahead);
    EXPECT_TRUE(eventually([&] { return serial_output_ahead(dev) == 0; }));
    EXPECT_TRUE(serial_close(dev));
    EXPECT_EQ(serial_output_ahead(dev), 0);
}

// What a pseudo-terminal's far end has not read stays below SERIAL_UNCOUNTED_HOLD, whatever
// the writes' sizes and however the far end reads: a write finds no room beyond it. (A kernel
// that holds more would make every account of what such a line may still carry too short.)
TEST(SerialDevice, APseudoTerminalHoldsNoMoreThanItsBound)
{
    size_t most = 0;
    const std::vector<uint8_t> out(65536, 'a');
    // A far end that reads nothing, writes of one size until one finds no room.
    for (const size_t chunk : {1, 3, 8, 64, 255, 256, 1000, 1020, 1024, 2047, 4096, 65536}) {
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
        size_t took = 0;
        for (size_t put = chunk; put == chunk;) {
            put = serial_write(dev, out.data(), chunk, 0);
            took += put;
        }
        EXPECT_LE(took, size_t(SERIAL_UNCOUNTED_HOLD)) << "writes of " << chunk;
        most = std::max(most, took);
    }
    // A far end that reads now and then, writes of any size.
    std::mt19937 random(7);
    std::vector<uint8_t> in(8192);
    for (int trial = 0; trial < 40; ++trial) {
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
        const size_t write_max = 1 + random() % 8000, read_max = 1 + random() % 8000;
        const unsigned reads = 1 + random() % 8;
        size_t unread = 0;
        for (int step = 0; step < 400; ++step) {
            unread += serial_write(dev, out.data(), 1 + random() % write_max, 0);
            most = std::max(most, unread);
            if (random() % reads == 0) {
                const ssize_t got = ::read(pty.master, in.data(), 1 + random() % read_max);
                unread -= size_t(std::max<ssize_t>(got, 0));
            }
        }
        EXPECT_LE(most, size_t(SERIAL_UNCOUNTED_HOLD)) << "trial " << trial;
    }
    EXPECT_GT(most, 4096u) << "the pseudo-terminal took next to nothing";
    // Nor is the bound far beyond what it takes: a line would wait for what it never held.
    EXPECT_LT(size_t(SERIAL_UNCOUNTED_HOLD), 2 * most);
    // A drop leaves its far end no more than SERIAL_UNCOUNTED_KEPT of what it held.
    for (const size_t held : {size_t(100), size_t(5000), most}) {
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, 115200, false));
        const size_t put = serial_write(dev, out.data(), held, 0);
        ASSERT_TRUE(serial_discard_output(dev));
        const size_t left = pty.take(put, 100).size();
        EXPECT_LE(left, size_t(SERIAL_UNCOUNTED_KEPT)) << "of " << put;
    }
}

// Handed over faster than the line carries it (a far end that reads at once), no more than
// the port can hold is ahead of a new byte; a drop leaves no more than its far end may have
// taken in, and the far end's answer after the last byte leaves none.
TEST(SerialDevice, WhatIsAheadIsNoMoreThanThePortHolds)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 1200, false));
    const std::vector<uint8_t> out(4096, 'a');
    size_t handed = 0;
    while (handed < 3 * size_t(SERIAL_UNCOUNTED_HOLD)) {
        handed += serial_write(dev, out.data(), out.size(), 1000);
        pty.take(out.size());
    }
    EXPECT_EQ(serial_output_ahead(dev), SERIAL_UNCOUNTED_HOLD);
    EXPECT_TRUE(serial_discard_output(dev));
    EXPECT_EQ(serial_output_ahead(dev), SERIAL_UNCOUNTED_KEPT);
    pty.take(size_t(SERIAL_UNCOUNTED_KEPT), 100);
    serial_output_taken(dev);
    EXPECT_EQ(serial_output_ahead(dev), 0);
    ASSERT_EQ(serial_write(dev, out.data(), 600, 1000), 600u);  // five seconds of line
    EXPECT_GT(serial_output_ahead(dev), 500);
    serial_output_taken(dev);
    EXPECT_EQ(serial_output_ahead(dev), 0);
}

// A driver that counts its output and held its bytes past their line time (its handshake
// held the line back): once its queue is empty, the bytes its FIFO took last are still ahead
// for their line time, not taken for carried because the send began long ago.
TEST(SerialDevice, ADriverThatHeldItsBytesLeavesItsFifoTheirLineTime)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 1200, false));
    int held = 0;
    dev.counts_output = true;
    dev.output_count_override = [&held] { return held; };
    const std::vector<uint8_t> out(100, 'a');
    ASSERT_EQ(serial_write(dev, out.data(), out.size(), 1000), out.size());
    pty.take(out.size());
    // Long after the line could have carried them, the driver still holds 80 of them.
    const int64_t later = dev.clock_us + 10 * serial_line_us(100, 1200);
    held = 80;
    EXPECT_EQ(serial_output_ahead_at(dev, later), 80 + SERIAL_FIFO_BYTES);
    // Its queue empties: what the FIFO took is on its way for up to its line time.
    held = 0;
    const int64_t emptied = later + serial_line_us(80 - SERIAL_FIFO_BYTES, 1200);
    EXPECT_EQ(serial_output_ahead_at(dev, emptied), SERIAL_FIFO_BYTES);
    EXPECT_EQ(serial_output_ahead_at(dev, emptied + serial_line_us(SERIAL_FIFO_BYTES, 1200)), 0);
}

// A far end that held the line back (it read nothing) long past the line's time of what it was
// handed: a write then finds no room, and from there the line still carries what the port can
// hold, whether the write gives up or the far end reads again during its wait, for that much
// line time. A driver that counts its output says what it holds instead.
TEST(SerialDevice, AWriteThatFoundNoRoomCountsThePortFullFromThere)
{
    constexpr int RATE = 115200;
    struct Case {
        const char* what;
        bool counted;
        bool room_comes;
    };
    const Case cases[] = {
        {"the far end still holds it: the write gives up", false, false},
        {"the far end reads again during the write's wait", false, true},
        {"a driver that counts its output", true, false},
    };
    const std::vector<uint8_t> out(1 << 17, 'a');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pty pty;
        SerialDevice dev;
        ASSERT_TRUE(serial_open(dev, pty.path, RATE, false));
        if (c.counted) {
            dev.counts_output = true;
            dev.output_count_override = [] { return 0; };
        }
        ASSERT_LT(serial_write(dev, out.data(), out.size(), 0), out.size());
        // Long enough for the line to have carried it all, had the far end read.
        ASSERT_TRUE(eventually([&] { return serial_output_ahead(dev) == 0; }));
        // What the account says each time the write waits for room.
        std::vector<std::pair<int64_t, long>> waits;
        std::vector<uint8_t> in(8192);
        const std::function<void()> waiting = [&] {
            waits.emplace_back(dev.clock_us, serial_output_ahead_at(dev, dev.clock_us));
            if (c.room_comes)
                (void)::read(pty.master, in.data(), in.size());
        };
        const size_t n = c.room_comes ? 16384 : out.size();
        const size_t put =
            serial_write(dev, out.data(), n, c.room_comes ? 10000 : 300, {.waiting = &waiting});
        if (c.room_comes)
            ASSERT_EQ(put, n);
        else
            ASSERT_LT(put, n);
        ASSERT_FALSE(waits.empty()) << "the write never waited";
        if (c.counted) {
            // Nothing beyond the line time of what went.
            EXPECT_EQ(
                serial_output_ahead_at(dev, dev.clock_us + serial_line_us(long(put) + 1, RATE)), 0);
            continue;
        }
        for (const auto& [at, ahead] : waits)
            EXPECT_EQ(ahead, SERIAL_UNCOUNTED_HOLD);
        EXPECT_EQ(serial_output_ahead_at(dev, waits.back().first), SERIAL_UNCOUNTED_HOLD);
        const int64_t carried =
            dev.clock_us +
            serial_line_us(SERIAL_UNCOUNTED_HOLD + (c.room_comes ? long(n) : 0) + 1, RATE);
        EXPECT_EQ(serial_output_ahead_at(dev, carried), 0);
    }
}

// A line's time for n bytes: 10 bits a byte, rounded up, in microseconds and in milliseconds
// alike; nothing without a rate or bytes.
TEST(SerialDevice, TheLineTimeOfBytesIsRoundedUp)
{
    struct Case {
        int64_t n;
        int baud;
        int64_t us, ms;
    };
    const Case cases[] = {
        {1, 9600, 1042, 2}, {96, 9600, 100000, 100},
        {1, 115200, 87, 1}, {28672, 1200, 238933334, 238934},
        {0, 9600, 0, 0},    {-5, 9600, 0, 0},
        {100, 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serial_line_us(c.n, c.baud), c.us) << c.n << " bytes at " << c.baud;
        EXPECT_EQ(serial_line_ms(c.n, c.baud), c.ms) << c.n << " bytes at " << c.baud;
    }
}

TEST(SerialDevice, APseudoTerminalHasNoModemLinesUntilItHangsUp)
{
    Pty pty;
    SerialDevice dev;
    ASSERT_TRUE(serial_open(dev, pty.path, 9600, true));
    EXPECT_EQ(serial_modem(dev).state, SerialModemState::UNSUPPORTED);
    EXPECT_FALSE(serial_hung_up(dev));

    // Nor does it count what waits for its far end.
    EXPECT_FALSE(serial_output_counted(dev));

    pty.close_master();  // the adapter is pulled
    EXPECT_TRUE(serial_hung_up(dev));
    EXPECT_EQ(serial_modem(dev).state, SerialModemState::REMOVED);
    uint8_t b;
    EXPECT_EQ(serial_read(dev, &b, 1), -1);
    EXPECT_EQ(dev.last, PlatformError::REMOVED);
    const uint8_t x = 'x';
    EXPECT_EQ(serial_write(dev, &x, 1, 50), 0u);
    EXPECT_TRUE(serial_close(dev));
}

// Receive errors come as the counters that changed since the previous reading (the opening
// is the first): each reading names an error once.
TEST(SerialDevice, LineErrorsAreTheCountersThatMovedSinceTheLastReading)
{
    Pty pty;
    SerialDevice dev;
    SerialErrorCounts counts{.frame = 7, .overrun = 1};  // from before the opening
    bool keeps = true;
    dev.counters_override = [&](SerialErrorCounts& c) {
        c = counts;
        return keeps;
    };
    ASSERT_TRUE(serial_open(dev, pty.path, 9600, false));
    EXPECT_EQ(serial_error_flags(dev), 0);
    const struct {
        const char* what;
        void (*bump)(SerialErrorCounts&);
        int flags;
    } CASES[] = {
        {"frame", [](SerialErrorCounts& c) { ++c.frame; }, SERIAL_ERR_FRAME},
        {"overrun", [](SerialErrorCounts& c) { c.overrun += 3; }, SERIAL_ERR_OVERRUN},
        {"parity", [](SerialErrorCounts& c) { ++c.parity; }, SERIAL_ERR_PARITY},
        {"break and input overflow",
         [](SerialErrorCounts& c) {
             ++c.brk;
             ++c.buf_overrun;
         },
         SERIAL_ERR_BREAK | SERIAL_ERR_RXOVER},
        {"nothing", [](SerialErrorCounts&) {}, 0},
    };
    for (const auto& c : CASES) {
        c.bump(counts);
        EXPECT_EQ(serial_error_flags(dev), c.flags) << c.what;
        EXPECT_EQ(serial_error_flags(dev), 0) << c.what << ", read again";
    }
    // A driver without counters reports none.
    keeps = false;
    ++counts.frame;
    EXPECT_EQ(serial_error_flags(dev), 0);
    EXPECT_TRUE(dev.no_counters);
}

TEST(SerialDevice, ClosedDeviceAnswersEveryQuerySafely)
{
    SerialDevice dev;
    uint8_t b;
    EXPECT_TRUE(serial_close(dev));
    EXPECT_EQ(serial_input_count(dev), -1);
    EXPECT_EQ(serial_output_count(dev), -1);
    EXPECT_FALSE(serial_output_counted(dev));
    EXPECT_EQ(serial_read(dev, &b, 1), -1);
    EXPECT_EQ(serial_write(dev, &b, 1, 10), 0u);
    EXPECT_EQ(serial_get_baud(dev), 0);
    EXPECT_FALSE(serial_set_baud(dev, 9600));
    EXPECT_EQ(serial_modem(dev).state, SerialModemState::FAILED);
    EXPECT_FALSE(serial_hung_up(dev));
    EXPECT_TRUE(serial_drain_output(dev, 10));
}

}  // namespace
