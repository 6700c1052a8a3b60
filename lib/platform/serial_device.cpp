// Serial devices on termios.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

struct RateCode {
    int baud;
    speed_t code;
};

constexpr RateCode RATES[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

bool rate_code(int baud, speed_t* code)
{
    for (const RateCode& r : RATES)
        if (r.baud == baud) {
            *code = r.code;
            return true;
        }
    return false;
}

int rate_of(speed_t code)
{
    for (const RateCode& r : RATES)
        if (r.code == code)
            return r.baud;
    return 0;
}

bool gone_errno(int e)
{
    return e == EIO || e == ENXIO || e == ENODEV;
}

void fail(SerialDevice& dev, PlatformError kind, std::string message)
{
    dev.last = kind;
    dev.error = std::move(message);
}

// The line takes n more bytes after what it still carries.
void note_handed(SerialDevice& dev, size_t n)
{
    dev.clock_us = serial_clock_us();
    dev.line_free_us =
        std::max(dev.line_free_us, dev.clock_us) + serial_line_us(int64_t(n), dev.baud);
}

// A write found no room: the port is full now. A driver that counts its output says what it
// holds whenever asked (serial_output_ahead_at).
void note_full(SerialDevice& dev)
{
    if (dev.counts_output)
        return;
    dev.clock_us = serial_clock_us();
    dev.line_free_us = serial_line_full(dev.line_free_us, dev.clock_us, dev.baud);
}

std::string errno_text(int e)
{
    return std::strerror(e);
}

std::string permission_message(const std::string& path)
{
    std::string msg = "no permission to open " + path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (const group* g = getgrgid(st.st_gid);
            g && g->gr_name && std::strcmp(g->gr_name, "root"))
            return msg + ": add your user to the group '" + g->gr_name + "' (sudo usermod -aG " +
                   g->gr_name + " $USER) and log in again";
    }
    return msg + ": ask your administrator for access to the device";
}

// What a path that cannot be a serial device is ("a socket", "a directory", ...); empty
// for a device or a name that does not exist.
std::string file_kind(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    if (S_ISSOCK(st.st_mode))
        return "a socket";
    if (S_ISDIR(st.st_mode))
        return "a directory";
    if (S_ISREG(st.st_mode))
        return "a regular file";
    if (S_ISFIFO(st.st_mode))
        return "a named pipe";
    return {};
}

// Raw 8N1 with the given rate and flow control. A driver that took the settings but keeps
// another rate has the settings before put back, and the rate counts as refused.
bool apply_settings(SerialDevice& dev, int baud, bool handshake)
{
    speed_t code;
    if (!rate_code(baud, &code)) {
        fail(dev, PlatformError::SETUP, "baud rate " + std::to_string(baud) + " is not supported");
        return false;
    }
    if (dev.fails_rate && dev.fails_rate(baud)) {
        fail(dev, PlatformError::IO, "cannot set up " + dev.path + ": " + errno_text(EIO));
        return false;
    }
    if (dev.refuses_rate && dev.refuses_rate(baud)) {
        fail(dev, PlatformError::SETUP,
             dev.path + " does not take " + std::to_string(baud) + " baud");
        return false;
    }
    termios t{};
    if (tcgetattr(dev.fd, &t) != 0) {
        // Not a refusal of the rate: the device is no serial port, has gone, or fails.
        const int e = errno;
        if (e == ENOTTY)
            fail(dev, PlatformError::NOT_A_TTY, dev.path + " is not a serial device");
        else
            fail(dev, gone_errno(e) ? PlatformError::REMOVED : PlatformError::IO,
                 "cannot read the settings of " + dev.path + ": " + errno_text(e));
        return false;
    }
    const termios before = t;
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (handshake)
        t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, code);
    cfsetospeed(&t, code);
    if (tcsetattr(dev.fd, TCSANOW, &t) != 0) {
        // EINVAL is the driver turning the settings down; anything else is no refusal.
        const int e = errno;
        fail(dev,
             e == EINVAL     ? PlatformError::SETUP
             : gone_errno(e) ? PlatformError::REMOVED
                             : PlatformError::IO,
             "cannot set up " + dev.path + ": " + errno_text(e));
        return false;
    }
    termios kept{};
    if (tcgetattr(dev.fd, &kept) == 0 && cfgetospeed(&kept) != code) {
        const int other = rate_of(cfgetospeed(&kept));
        tcsetattr(dev.fd, TCSANOW, &before);
        fail(dev, PlatformError::SETUP,
             dev.path + " does not take " + std::to_string(baud) + " baud" +
                 (other ? " (its driver sets " + std::to_string(other) + ")" : ""));
        return false;
    }
    dev.baud = baud;
    dev.handshake = handshake;
    return true;
}

}  // namespace

SerialDevice::SerialDevice(SerialDevice&& other) noexcept
{
    *this = std::move(other);
}

SerialDevice& SerialDevice::operator=(SerialDevice&& other) noexcept
{
    if (this == &other)
        return *this;
    serial_close(*this);
    fd = other.fd;
    other.fd = -1;
    path = std::move(other.path);
    baud = other.baud;
    handshake = other.handshake;
    last = other.last;
    error = std::move(other.error);
    counted_frame = other.counted_frame;
    counted_overrun = other.counted_overrun;
    counted_parity = other.counted_parity;
    counted_brk = other.counted_brk;
    counted_buf_overrun = other.counted_buf_overrun;
    counters_known = other.counters_known;
    no_counters = other.no_counters;
    no_modem_lines = other.no_modem_lines;
    line_free_us = other.line_free_us;
    clock_us = other.clock_us;
    counts_output = other.counts_output;
    modem_override = std::move(other.modem_override);
    counters_override = std::move(other.counters_override);
    output_count_override = std::move(other.output_count_override);
    write_observer = std::move(other.write_observer);
    discard_observer = std::move(other.discard_observer);
    refuses_rate = std::move(other.refuses_rate);
    fails_rate = std::move(other.fails_rate);
    return *this;
}

SerialDevice::~SerialDevice()
{
    serial_close(*this);
}

bool serial_is_open(const SerialDevice& dev)
{
    return dev.fd >= 0;
}

namespace {

// serial_open's work once the device is named: `open_path` is what is opened (the name, or
// the inode a lookup of it holds), `path` what the device is called.
bool open_device(SerialDevice& dev, const std::string& path, const std::string& open_path, int baud,
                 bool handshake)
{
    int fd = ::open(open_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int e = errno;
        if (std::string kind = file_kind(path); !kind.empty())
            fail(dev, PlatformError::NOT_A_TTY, path + " is " + kind + ", not a serial device");
        else if (e == ENOENT || e == ENXIO || e == ENODEV)
            fail(dev, PlatformError::MISSING,
                 path + " does not exist (is the adapter plugged in?)");
        else if (e == EACCES || e == EPERM)
            fail(dev, PlatformError::PERMISSION, permission_message(path));
        else if (e == EBUSY)
            fail(dev, PlatformError::BUSY, path + " is in use by another program");
        else
            fail(dev, PlatformError::IO, "cannot open " + path + ": " + errno_text(e));
        return false;
    }
    if (!isatty(fd)) {
        ::close(fd);
        fail(dev, PlatformError::NOT_A_TTY, path + " is not a serial device");
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);
        fail(dev, e == EWOULDBLOCK ? PlatformError::BUSY : PlatformError::IO,
             e == EWOULDBLOCK ? path + " is in use by another program"
                              : "cannot lock " + path + ": " + errno_text(e));
        return false;
    }
    dev.fd = fd;
    if (!apply_settings(dev, baud, handshake)) {
        ::close(fd);
        dev.fd = -1;
        return false;
    }
    int lines = TIOCM_DTR | TIOCM_RTS;
    ioctl(fd, TIOCMBIS, &lines);  // a device without modem lines refuses; that is fine
    dev.rts = true;
    // Whether the driver counts its output is the device's for as long as it is open.
    struct stat st {};
    dev.counts_output =
        fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && !serial_rdev_is_pty(uint64_t(st.st_rdev));
    serial_error_flags(dev);  // start counting receive errors from here
    return true;
}

void open_begin(SerialDevice& dev, const std::string& path)
{
    serial_close(dev);
    dev.path = path;
    dev.last = PlatformError::NONE;
    dev.error.clear();
    dev.counters_known = false;
    dev.no_counters = false;
    dev.no_modem_lines = false;
    dev.line_free_us = 0;
    dev.clock_us = 0;
    dev.counts_output = false;
}

}  // namespace

bool serial_open(SerialDevice& dev, const std::string& path, int baud, bool handshake)
{
    open_begin(dev, path);
    return open_device(dev, path, path, baud, handshake);
}

bool serial_open_if(SerialDevice& dev, const std::string& path, int baud, bool handshake,
                    const std::function<bool(const struct stat&)>& accept,
                    const std::string& refused)
{
    open_begin(dev, path);
    // A lookup that opens nothing: the device's driver sees no open of a device refused.
    const int at = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (at < 0)
        return open_device(dev, path, path, baud, handshake);  // says why it is not there
    struct stat st {};
    if (fstat(at, &st) != 0 || !accept(st)) {
        ::close(at);
        fail(dev, PlatformError::MISSING, refused);
        return false;
    }
    // The inode looked up, not the name again; without /proc the name is opened and what it
    // led to checked once more.
    const std::string held = "/proc/self/fd/" + std::to_string(at);
    const bool by_inode = ::access(held.c_str(), F_OK) == 0;
    bool ok = open_device(dev, path, by_inode ? held : path, baud, handshake);
    ::close(at);
    if (ok && !by_inode && (fstat(dev.fd, &st) != 0 || !accept(st))) {
        serial_close(dev);
        fail(dev, PlatformError::MISSING, refused);
        ok = false;
    }
    return ok;
}

bool serial_close(SerialDevice& dev)
{
    if (dev.fd < 0)
        return true;
    int fd = dev.fd;
    dev.fd = -1;
    flock(fd, LOCK_UN);
    return ::close(fd) == 0;
}

bool serial_set_baud(SerialDevice& dev, int baud)
{
    if (dev.fd < 0)
        return false;
    const int before = dev.baud;
    if (!apply_settings(dev, baud, dev.handshake))
        return false;
    // What the line still carries goes on at the new rate.
    const int64_t now = serial_clock_us();
    if (before > 0 && dev.line_free_us > now)
        dev.line_free_us = now + (dev.line_free_us - now) * before / baud;
    return true;
}

int serial_get_baud(const SerialDevice& dev)
{
    termios t{};
    if (dev.fd < 0 || tcgetattr(dev.fd, &t) != 0)
        return 0;
    return rate_of(cfgetospeed(&t));
}

bool serial_set_handshake(SerialDevice& dev, bool on)
{
    if (dev.fd < 0)
        return false;
    return apply_settings(dev, dev.baud, on);
}

bool serial_set_rts(SerialDevice& dev, bool on)
{
    if (dev.fd < 0)
        return false;
    int line = TIOCM_RTS;
    if (ioctl(dev.fd, on ? TIOCMBIS : TIOCMBIC, &line) != 0 && errno != ENOTTY && errno != EINVAL) {
        const int e = errno;
        fail(dev, gone_errno(e) ? PlatformError::REMOVED : PlatformError::IO,
             "cannot set RTS on " + dev.path + ": " + errno_text(e));
        return false;
    }
    dev.rts = on;
    return true;
}

int serial_input_count(SerialDevice& dev)
{
    int n = 0;
    if (dev.fd < 0 || ioctl(dev.fd, FIONREAD, &n) != 0)
        return -1;
    return n;
}

int serial_output_count(SerialDevice& dev)
{
    int n = 0;
    if (dev.fd >= 0 && dev.output_count_override)
        return dev.output_count_override();
    if (dev.fd < 0 || ioctl(dev.fd, TIOCOUTQ, &n) != 0)
        return -1;
    return n;
}

bool serial_output_counted(const SerialDevice& dev)
{
    return dev.fd >= 0 && dev.counts_output;
}

bool serial_rdev_is_pty(uint64_t rdev)
{
    // The slaves of pseudo-terminals: majors 136 to 143 (Unix 98), 3 (the old BSD ones).
    const unsigned m = major(dev_t(rdev));
    return m == 3 || (m >= 136 && m <= 143);
}

int64_t serial_line_us(int64_t n, int baud)
{
    return baud > 0 && n > 0 ? (n * SERIAL_BYTE_US_AT_1_BAUD + baud - 1) / baud : 0;
}

int64_t serial_line_ms(int64_t n, int baud)
{
    return (serial_line_us(n, baud) + 999) / 1000;
}

int serial_close_wait_ms(const SerialDevice& dev)
{
    constexpr int DEFAULT_MS = 30000;  // the kernel's closing_wait when the driver sets none
    serial_struct ss{};
    if (dev.fd < 0 || ioctl(dev.fd, TIOCGSERIAL, &ss) != 0)
        return DEFAULT_MS;
    if (ss.closing_wait == ASYNC_CLOSING_WAIT_NONE)
        return 0;
    if (ss.closing_wait == ASYNC_CLOSING_WAIT_INF)
        return -1;
    return int(ss.closing_wait) * 10;  // in hundredths of a second
}

int64_t serial_clock_us()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long serial_line_ahead(int64_t line_free_us, int64_t now_us, int baud)
{
    const int64_t left_us = line_free_us - now_us;
    if (left_us <= 0 || baud <= 0)
        return 0;
    return long(std::min<int64_t>((left_us * baud + SERIAL_BYTE_US_AT_1_BAUD - 1) /
                                      SERIAL_BYTE_US_AT_1_BAUD,
                                  SERIAL_UNCOUNTED_HOLD));
}

int64_t serial_line_full(int64_t line_free_us, int64_t now_us, int baud)
{
    return std::max(line_free_us, now_us + serial_line_us(SERIAL_UNCOUNTED_HOLD, baud));
}

long serial_output_ahead(SerialDevice& dev)
{
    if (dev.fd < 0)
        return 0;
    dev.clock_us = serial_clock_us();
    return serial_output_ahead_at(dev, dev.clock_us);
}

long serial_output_ahead_at(SerialDevice& dev, int64_t now_us)
{
    if (dev.fd < 0)
        return 0;
    if (!dev.counts_output)
        return serial_line_ahead(dev.line_free_us, now_us, dev.baud);
    // A driver that counts what it holds says so; its FIFO holds at most a little of what
    // the line cannot have carried yet. What the driver still holds leaves no sooner than its
    // line time from now (a line its handshake held back, an adapter's latency): the line is
    // free no earlier, so that the FIFO's last bytes still count once the queue is empty.
    const long held = std::max(serial_output_count(dev), 0);
    if (held > 0)
        dev.line_free_us = std::max(dev.line_free_us, now_us + serial_line_us(held, dev.baud));
    const long timed = serial_line_ahead(dev.line_free_us, now_us, dev.baud);
    return std::min(held + std::min(timed, SERIAL_FIFO_BYTES), SERIAL_UNCOUNTED_HOLD);
}

void serial_output_taken(SerialDevice& dev)
{
    dev.line_free_us = std::min(dev.line_free_us, serial_clock_us());
}

namespace {

// The driver's counters now; false when it keeps none (then it is not asked again) or the
// query failed.
bool error_counts(SerialDevice& dev, SerialErrorCounts& c)
{
    if (dev.counters_override) {
        dev.no_counters = !dev.counters_override(c);
        return !dev.no_counters;
    }
    serial_icounter_struct k{};
    if (ioctl(dev.fd, TIOCGICOUNT, &k) != 0) {
        dev.no_counters = errno == ENOTTY || errno == EINVAL;
        return false;
    }
    c = {.frame = k.frame,
         .overrun = k.overrun,
         .parity = k.parity,
         .brk = k.brk,
         .buf_overrun = k.buf_overrun};
    return true;
}

}  // namespace

int serial_error_flags(SerialDevice& dev)
{
    SerialErrorCounts c;
    if (dev.fd < 0 || dev.no_counters || !error_counts(dev, c))
        return 0;
    int flags = 0;
    if (dev.counters_known) {
        if (c.frame != dev.counted_frame)
            flags |= SERIAL_ERR_FRAME;
        if (c.overrun != dev.counted_overrun)
            flags |= SERIAL_ERR_OVERRUN;
        if (c.parity != dev.counted_parity)
            flags |= SERIAL_ERR_PARITY;
        if (c.brk != dev.counted_brk)
            flags |= SERIAL_ERR_BREAK;
        if (c.buf_overrun != dev.counted_buf_overrun)
            flags |= SERIAL_ERR_RXOVER;
    }
    dev.counted_frame = c.frame;
    dev.counted_overrun = c.overrun;
    dev.counted_parity = c.parity;
    dev.counted_brk = c.brk;
    dev.counted_buf_overrun = c.buf_overrun;
    dev.counters_known = true;
    return flags;
}

SerialModem serial_modem(SerialDevice& dev)
{
    if (dev.modem_override)
        return dev.modem_override();
    SerialModem m;
    if (dev.fd < 0)
        return m;
    if (!dev.no_modem_lines && ioctl(dev.fd, TIOCMGET, &m.lines) == 0) {
        m.state = SerialModemState::OK;
        return m;
    }
    int e = dev.no_modem_lines ? ENOTTY : errno;
    dev.no_modem_lines = e == ENOTTY || e == EINVAL;
    if (dev.no_modem_lines)
        m.state = serial_hung_up(dev) ? SerialModemState::REMOVED : SerialModemState::UNSUPPORTED;
    else if (gone_errno(e))
        m.state = SerialModemState::REMOVED;
    else
        m.state = SerialModemState::FAILED;
    return m;
}

bool serial_hung_up(SerialDevice& dev)
{
    if (dev.fd < 0)
        return false;
    pollfd p{dev.fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    return false;
}

long serial_read(SerialDevice& dev, uint8_t* buf, size_t n)
{
    if (dev.fd < 0)
        return -1;
    if (n == 0)
        return 0;
    for (;;) {
        ssize_t got = ::read(dev.fd, buf, n);
        if (got > 0)
            return got;
        if (got == 0) {
            // Raw mode reads 0 both when nothing is waiting and after a hang-up.
            if (!serial_hung_up(dev))
                return 0;
            fail(dev, PlatformError::REMOVED, dev.path + " has gone");
            return -1;
        }
        int e = errno;
        if (e == EINTR)
            continue;
        if (e == EAGAIN || e == EWOULDBLOCK)
            return 0;
        fail(dev, gone_errno(e) ? PlatformError::REMOVED : PlatformError::IO,
             "reading " + dev.path + " failed: " + errno_text(e));
        return -1;
    }
}

bool serial_wait_input(SerialDevice& dev, int ms)
{
    if (dev.fd < 0)
        return false;
    pollfd p{dev.fd, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, ms < 0 ? 0 : ms);
        if (r >= 0)
            return r > 0;
        if (errno != EINTR)
            return false;
    }
}

namespace {

bool stop_asked(const SerialStop& stop)
{
    return stop.asked && *stop.asked && (*stop.asked)();
}

// Waits up to ms for dev to become ready for events, for the stop's descriptor or, without
// one, at most a tick before the stop is asked again. The device's poll flags (0: time up, or
// the stop's descriptor woke the wait); -1 when the stop asked to end it.
int wait_or_stop(SerialDevice& dev, short events, int ms, const SerialStop& stop)
{
    constexpr int TICK = 10;
    if (stop.waiting && *stop.waiting)
        (*stop.waiting)();
    const bool watched = stop.asked && *stop.asked;
    pollfd p[2] = {{dev.fd, events, 0}, {stop.fd, POLLIN, 0}};
    const int n = watched && stop.fd >= 0 ? 2 : 1;
    if (watched && n == 1) {
        if (stop_asked(stop))
            return -1;
        ms = std::min(ms, TICK);
    }
    int r = poll(p, nfds_t(n), ms);
    if (r > 0 && n == 2 && (p[1].revents & POLLIN)) {
        if (stop_asked(stop))
            return -1;
        // The descriptor stays readable for a reason that ends nothing here: a tick on the
        // device alone, so the wait does not spin.
        r = poll(p, 1, std::min(ms, TICK));
    }
    return r > 0 ? p[0].revents : 0;
}

}  // namespace

size_t serial_write(SerialDevice& dev, const uint8_t* data, size_t n, int timeout_ms,
                    SerialStop stop)
{
    if (dev.fd < 0)
        return 0;
    if (dev.write_observer)
        dev.write_observer(n);
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    size_t done = 0;
    while (done < n) {
        ssize_t put = ::write(dev.fd, data + done, n - done);
        if (put > 0) {
            done += static_cast<size_t>(put);
            note_handed(dev, size_t(put));
            continue;
        }
        int e = put < 0 ? errno : EAGAIN;
        if (e == EINTR)
            continue;
        if (e != EAGAIN && e != EWOULDBLOCK) {
            fail(dev, gone_errno(e) ? PlatformError::REMOVED : PlatformError::IO,
                 "writing " + dev.path + " failed: " + errno_text(e));
            break;
        }
        note_full(dev);
        int wait = 100;
        if (timeout_ms >= 0) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
            if (left.count() <= 0) {
                fail(dev, PlatformError::IO, "writing " + dev.path + " timed out");
                break;
            }
            wait = static_cast<int>(std::min<long long>(left.count(), 100));
        }
        const int ready = wait_or_stop(dev, POLLOUT, wait, stop);
        if (ready < 0)
            break;
        if (ready & (POLLHUP | POLLERR | POLLNVAL)) {
            fail(dev, PlatformError::REMOVED, dev.path + " has gone");
            break;
        }
    }
    return done;
}

bool serial_drain_output(SerialDevice& dev, int timeout_ms, SerialStop stop)
{
    if (dev.fd < 0)
        return true;
    using clock = std::chrono::steady_clock;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
    for (;;) {
        int left = serial_output_count(dev);
        if (left <= 0)
            return left == 0;
        if (clock::now() >= deadline)
            return false;
        // The queue gives no sign when it empties: looked at again after about the time the
        // line takes for what is left (1 to 20 ms), so that a slow line is not asked every
        // millisecond and a fast one is not waited for long.
        const int64_t line_ms = serial_line_ms(left, dev.baud);
        if (wait_or_stop(dev, 0, int(std::clamp<int64_t>(line_ms, 1, 20)), stop) < 0)
            return false;
    }
}

bool serial_discard_output(SerialDevice& dev)
{
    if (dev.fd < 0 || tcflush(dev.fd, TCOFLUSH) != 0)
        return false;
    // The line carries no more than what the drop leaves.
    const long kept = serial_drop_bounds(dev.counts_output, 0).kept;
    dev.line_free_us =
        std::min(dev.line_free_us, serial_clock_us() + serial_line_us(kept, dev.baud));
    if (dev.discard_observer)
        dev.discard_observer();
    return true;
}

SerialDrop serial_drop_bounds(bool counted, long held)
{
    if (counted)
        return {.lost = std::max(held, 0L), .kept = SERIAL_FIFO_BYTES};
    return {.lost = SERIAL_UNCOUNTED_HOLD, .kept = SERIAL_UNCOUNTED_KEPT};
}
