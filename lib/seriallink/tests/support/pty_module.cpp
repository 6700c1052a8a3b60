/*
 * Plays the far end of a serial line: the program under test opens the slave of a pseudo-terminal
 * as its port, while a module thread reads and writes the master. What the host sends is noted as
 * runs of bytes with rate and time before it goes out, so that a reader of the master can later
 * tell, byte by byte and in order, how each was sent. The module side works with time limits and a
 * stop flag, and collects failures as text instead of ending the test from its own thread. A
 * script is a list of such steps, run until one of them adds a failure; the failures are handed
 * over when the thread is joined.
 */
#include "pty_module.h"

#include "eventually.h"
#include "platform/ascii.h"
#include "platform/crc16.h"
#include "seriallink/com_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

using Clock = std::chrono::steady_clock;

int64_t monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Never negative, so the result can go straight to poll(), where a negative time would mean
// waiting forever. Fractions are cut off: with 0.9 ms left it gives 0.
int ms_left(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// A speed_t is a code, not a number of bits per second, hence the table. A code that is not listed
// gives 0.
int baud_of(speed_t code)
{
    static const std::pair<speed_t, int> rates[] = {
        {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
        {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600}, {B300, 300},
        {B600, 600},       {B1800, 1800},     {B500000, 500000}, {B1000000, 1000000}};
    for (auto& [c, b] : rates)
        if (c == code)
            return b;
    return 0;
}

}  // namespace

// Whatever is no hex digit is skipped, even between the two digits of a byte, and a single digit
// left at the end is dropped. "1B 26" gives 1B 26; "0x1B" gives only 01, since its '0' counts as a
// digit and the B stays alone.
Bytes hex(std::string_view text)
{
    Bytes out;
    int nibbles = 0, value = 0;
    for (char c : text) {
        const int v = ascii_hex_value(c);
        if (v < 0)
            continue;
        value = value * 16 + v;
        if (++nibbles == 2) {
            out.push_back(uint8_t(value));
            nibbles = value = 0;
        }
    }
    return out;
}

std::string hex_of(const Bytes& bytes)
{
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!s.empty())
            s += ' ';
        s += buf;
    }
    return s;
}

Bytes text_bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

// The length has one byte, so data may hold at most 255 bytes. The last byte is the sum of all
// before it, modulo 256: type 12 with data 01 02 gives 12 02 01 02 17 (hex).
Bytes plain_small_frame(uint8_t type, const Bytes& data)
{
    Bytes f{type, uint8_t(data.size())};
    f.insert(f.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : f)
        sum += b;
    f.push_back(uint8_t(sum));
    return f;
}

// Length and CRC go low byte first: 300 data bytes (012C hex) are announced as 2C 01. The CRC
// covers the type and the length as well as the data, which may be at most 65535 bytes long.
Bytes plain_short_frame(uint8_t type, const Bytes& data)
{
    Bytes f{type, uint8_t(data.size() & 0xFF), uint8_t(data.size() >> 8)};
    f.insert(f.end(), data.begin(), data.end());
    const uint16_t crc = crc16_value(f, CRC16_CCITT_START);
    f.push_back(uint8_t(crc & 0xFF));
    f.push_back(uint8_t(crc >> 8));
    return f;
}

// ---- PtyPair

PtyPair::PtyPair()
{
    // Non-blocking, so that the module's loops get control back at once and can look at their
    // deadline and the stop flag.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        std::abort();
    slave_path_ = ptsname(master_);
    // Held open for the life of the pair: on Linux a master whose last slave is closed reads as an
    // error, which would happen whenever the host closes its port. It also lets the tests look at
    // the line's settings at any time.
    slave_ = ::open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        std::abort();
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);  // raw before the program opens it: nothing is echoed back meanwhile
    tcsetattr(slave_, TCSANOW, &t);
}

PtyPair::~PtyPair()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

// Measures how much a pseudo-terminal takes while nobody reads it, by filling a pair of its own
// until a write is refused. The result may depend on the size of the writes, so the caller gives
// the one it is going to use; 0 is raised to 1. It gives 0 when the slave can't be opened.
size_t pty_capacity(size_t write_size)
{
    PtyPair pty;
    const int fd = ::open(pty.slave_path().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const Bytes block(std::max<size_t>(write_size, 1), 'x');
    size_t taken = 0;
    // Ends the loop after 16 MiB even if the line never refuses a write.
    while (taken < (size_t(16) << 20)) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n <= 0)
            break;
        taken += size_t(n);
    }
    ::close(fd);
    return taken;
}

// Waits until the coarse clock is strictly past the path's change time, so that a later change can
// be told from this one by its stamp. That clock moves in ticks, and two changes within one tick
// could look alike. lstat takes a symbolic link itself, not its target.
bool await_stamp_after(const std::string& path)
{
    struct stat made {};
    if (lstat(path.c_str(), &made) != 0)
        return false;
    return eventually([&] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        return now.tv_sec > made.st_ctim.tv_sec ||
               (now.tv_sec == made.st_ctim.tv_sec && now.tv_nsec > made.st_ctim.tv_nsec);
    });
}

// Pairs with the wrong name stay open in made: closing one would free its name, and the next pair
// could get the same one again. The limit of 64 includes the pairs already in made, which also
// owns the one returned.
PtyPair* pty_make_named(const std::string& name, std::vector<std::unique_ptr<PtyPair>>& made)
{
    while (made.size() < 64) {
        made.push_back(std::make_unique<PtyPair>());
        if (made.back()->slave_path() == name)
            return made.back().get();
    }
    return nullptr;
}

// The settings belong to the terminal, not to a descriptor, so this one shows what the host has
// set through its own.
termios PtyPair::settings() const
{
    termios t{};
    tcgetattr(slave_, &t);
    return t;
}

int PtyPair::baud() const
{
    termios t = settings();
    return baud_of(cfgetospeed(&t));
}

bool PtyPair::handshake() const
{
    return (settings().c_cflag & CRTSCTS) != 0;
}

// Counts what the module has written and the host has not read yet; a failed query counts as
// nothing.
size_t PtyPair::pending_input() const
{
    int n = 0;
    if (::ioctl(slave_, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return size_t(n);
}

// To the host this is an adapter pulled out. The -1 keeps the destructor from closing the number
// again, when it might belong to another file.
void PtyPair::close_master()
{
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

// Has to run before the bytes are written: the module's thread could otherwise read them while no
// run for them exists.
void PtyPair::note_sent(size_t n)
{
    const SentRun run{.bytes = n, .rate = baud(), .at_ms = monotonic_ms()};
    std::lock_guard<std::mutex> lock(sent_mu_);
    sent_.push_back(run);
}

std::vector<PtyPair::SentByte> PtyPair::take_sent(size_t n)
{
    std::lock_guard<std::mutex> lock(sent_mu_);
    return take_sent_locked(n);
}

// The caller holds sent_mu_. Runs are used up from the oldest, and a run taken in part keeps its
// remainder: with 10 bytes at 9600 and 5 at 115200 noted, n = 12 gives ten entries at 9600 and two
// at 115200, and leaves a run of 3.
std::vector<PtyPair::SentByte> PtyPair::take_sent_locked(size_t n)
{
    std::vector<SentByte> bytes;
    bytes.reserve(n);
    while (bytes.size() < n && !sent_.empty()) {
        SentRun& run = sent_.front();
        const size_t k = std::min(run.bytes, n - bytes.size());
        bytes.insert(bytes.end(), k, SentByte{.rate = run.rate, .at_ms = run.at_ms});
        run.bytes -= k;
        if (run.bytes == 0)
            sent_.pop_front();
    }
    // Bytes nobody noted get the present rate and time, so the result has n entries in any case.
    // baud() doesn't take the lock, so it may be called here.
    if (bytes.size() < n)
        bytes.insert(bytes.end(), n - bytes.size(),
                     SentByte{.rate = baud(), .at_ms = monotonic_ms()});
    return bytes;
}

// Brings the notes back in line with the terminal after the host threw away output. What the
// master can still read was sent first, so the surplus is taken off the newest runs: with 100
// bytes noted and 30 readable, the last 70 go. With the master closed all notes go.
void PtyPair::note_discarded()
{
    std::lock_guard<std::mutex> lock(sent_mu_);
    int readable = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &readable) != 0 || readable < 0)
        readable = 0;
    size_t noted = 0;
    for (const SentRun& run : sent_)
        noted += run.bytes;
    for (size_t drop = noted > size_t(readable) ? noted - size_t(readable) : 0; drop > 0;) {
        SentRun& last = sent_.back();
        const size_t k = std::min(last.bytes, drop);
        last.bytes -= k;
        drop -= k;
        if (last.bytes == 0)
            sent_.pop_back();
    }
}

// Reading and taking the notes happen under one lock. Between the two, note_discarded would find
// fewer readable bytes than noted ones and drop notes of bytes that had in fact been read.
long PtyPair::read_noted(uint8_t* buf, size_t n, std::vector<SentByte>& sent)
{
    std::lock_guard<std::mutex> lock(sent_mu_);
    const ssize_t got = master_ >= 0 ? ::read(master_, buf, n) : -1;
    sent = got > 0 ? take_sent_locked(size_t(got)) : std::vector<SentByte>{};
    return long(got);
}

// ---- PtyTempDir

PtyTempDir::PtyTempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "dms-seriallink-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();
    path_ = tmpl;
}

PtyTempDir::~PtyTempDir()
{
    // The error code is ignored on purpose: the throwing form of remove_all must not be used in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

// ---- ModuleSide

ModuleSide::ModuleSide(PtyPair& pty, const std::atomic<bool>* stop) : pty_(pty), stop_(stop) {}

// Returns fewer than n bytes when the time is up, the module is stopped or the master is closed.
// The deadline is looked at only when nothing is there to read, so even ms = 0 takes what has
// already come.
Bytes ModuleSide::read(size_t n, int ms)
{
    Bytes out;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < n && !stopped() && pty_.master_open()) {
        uint8_t buf[512];
        ssize_t got = ::read(pty_.master_fd(), buf, std::min(sizeof buf, n - out.size()));
        if (got > 0) {
            out.insert(out.end(), buf, buf + got);
            received_.insert(received_.end(), buf, buf + got);
            continue;
        }
        int left = ms_left(end);
        if (left == 0)
            break;
        pollfd p{pty_.master_fd(), POLLIN, 0};
        // Sleeps 20 ms at most, so that a stop is noticed soon even within a long wait.
        poll(&p, 1, std::min(left, 20));
    }
    return out;
}

// Takes no more than want.size() bytes; anything beyond stays on the line for the next step. Bytes
// that don't match are used up all the same.
bool ModuleSide::expect(const Bytes& want, int ms)
{
    Bytes got = read(want.size(), ms);
    if (got == want)
        return true;
    fail("expected " + hex_of(want) + ", got " + (got.empty() ? "nothing" : hex_of(got)));
    return false;
}

bool ModuleSide::expect_silence(int ms)
{
    Bytes got = read(1, ms);
    if (got.empty())
        return true;
    // The silence is already broken; the rest is gathered only to make the message tell more.
    Bytes rest = read_burst(50, 20);
    got.insert(got.end(), rest.begin(), rest.end());
    fail("expected silence, got " + hex_of(got));
    return false;
}

// Waits up to ms for the first byte, then reads on until a gap of quiet_ms. Reading one byte at a
// time gives each a fresh gap to come in; there is no limit on the whole burst.
Bytes ModuleSide::read_burst(int ms, int quiet_ms)
{
    Bytes out = read(1, ms);
    if (out.empty())
        return out;
    for (;;) {
        Bytes more = read(1, quiet_ms);
        if (more.empty())
            return out;
        out.push_back(more[0]);
    }
}

void ModuleSide::write(const Bytes& bytes)
{
    // The limit is on a host that stops reading, not on the whole write: a large reply can
    // take a loaded machine many seconds to read.
    const auto STALL = std::chrono::seconds(10);
    size_t done = 0;
    auto end = Clock::now() + STALL;
    while (done < bytes.size() && pty_.master_open() && !stopped()) {
        ssize_t put = ::write(pty_.master_fd(), bytes.data() + done, bytes.size() - done);
        if (put > 0) {
            done += size_t(put);
            // Each byte taken by the host starts the 10 seconds anew.
            end = Clock::now() + STALL;
            continue;
        }
        if (ms_left(end) == 0) {
            fail("the host does not take the module's bytes");
            return;
        }
        pollfd p{pty_.master_fd(), POLLOUT, 0};
        poll(&p, 1, 20);
    }
}

void ModuleSide::ack()
{
    write({0x06});
}
void ModuleSide::nak()
{
    write({0x15});
}
void ModuleSide::send_small(uint8_t type, const Bytes& data)
{
    write(plain_small_frame(type, data));
}
void ModuleSide::send_short(uint8_t type, const Bytes& data)
{
    write(plain_short_frame(type, data));
}

// An incomplete frame gives nullopt, and its bytes are lost. A complete one with a wrong sum is
// returned with good false, so the caller can choose how to answer it.
std::optional<ModuleSide::Frame> ModuleSide::read_small(int ms)
{
    Bytes head = read(2, ms);
    if (head.size() < 2)
        return std::nullopt;
    // One more than the length, for the checksum.
    Bytes rest = read(size_t(head[1]) + 1, 500);
    if (rest.size() < size_t(head[1]) + 1)
        return std::nullopt;
    Frame f;
    f.type = head[0];
    f.data.assign(rest.begin(), rest.end() - 1);
    unsigned sum = head[0] + head[1];
    for (uint8_t b : f.data)
        sum += b;
    f.good = uint8_t(sum) == rest.back();
    return f;
}

// Like read_small, with a 16-bit length and two CRC bytes after the data, low byte first.
std::optional<ModuleSide::Frame> ModuleSide::read_short(int ms)
{
    Bytes head = read(3, ms);
    if (head.size() < 3)
        return std::nullopt;
    size_t n = size_t(head[1]) | size_t(head[2]) << 8;
    Bytes rest = read(n + 2, 1000);
    if (rest.size() < n + 2)
        return std::nullopt;
    Frame f;
    f.type = head[0];
    f.data.assign(rest.begin(), rest.begin() + long(n));
    Bytes all = head;
    all.insert(all.end(), f.data.begin(), f.data.end());
    const uint16_t crc = crc16_value(all, CRC16_CCITT_START);
    f.good = rest[n] == (crc & 0xFF) && rest[n + 1] == (crc >> 8);
    return f;
}

// The rate is read again after the wait, as the wait also ends on a stop; a stop before the rate
// came is thus recorded as a failure.
bool ModuleSide::await_baud(int baud, int ms)
{
    eventually([&] { return pty_.baud() == baud || stopped(); }, std::chrono::milliseconds(ms));
    if (pty_.baud() == baud)
        return true;
    fail("the line stayed at " + std::to_string(pty_.baud()) + " baud, expected " +
         std::to_string(baud));
    return false;
}

void ModuleSide::sleep_ms(int ms)
{
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (ms_left(end) > 0 && !stopped())
        usleep(1000);
}

void ModuleSide::hang_up()
{
    pty_.close_master();
}

void ModuleSide::fail(std::string what)
{
    failures_.push_back(std::move(what));
}

// ---- ModuleScript

ModuleScript& ModuleScript::expect(Bytes bytes)
{
    // Steps are only stored here; nothing touches the line until run().
    steps_.push_back([b = std::move(bytes)](ModuleSide& m) { m.expect(b); });
    return *this;
}

ModuleScript& ModuleScript::reply(Bytes bytes)
{
    steps_.push_back([b = std::move(bytes)](ModuleSide& m) { m.write(b); });
    return *this;
}

// The XOR with a value other than zero changes the byte whatever it is, 06 to 5C for instance. An
// index past the end sends the reply undamaged.
ModuleScript& ModuleScript::reply_corrupted(Bytes bytes, size_t index)
{
    if (index < bytes.size())
        bytes[index] ^= 0x5A;
    return reply(std::move(bytes));
}

ModuleScript& ModuleScript::delay(int ms)
{
    steps_.push_back([ms](ModuleSide& m) { m.sleep_ms(ms); });
    return *this;
}

ModuleScript& ModuleScript::drop(size_t n)
{
    steps_.push_back([n](ModuleSide& m) {
        if (m.read(n).size() < n)
            m.fail("fewer than " + std::to_string(n) + " bytes came to drop");
    });
    return *this;
}

ModuleScript& ModuleScript::expect_silence(int ms)
{
    steps_.push_back([ms](ModuleSide& m) { m.expect_silence(ms); });
    return *this;
}

ModuleScript& ModuleScript::await_baud(int baud)
{
    steps_.push_back([baud](ModuleSide& m) { m.await_baud(baud); });
    return *this;
}

ModuleScript& ModuleScript::hang_up()
{
    steps_.push_back([](ModuleSide& m) { m.hang_up(); });
    return *this;
}

void ModuleScript::run(ModuleSide& side) const
{
    for (size_t i = 0; i < steps_.size() && !side.stopped(); ++i) {
        // A step reports trouble only by adding failures, so a grown count marks it as failed. The
        // steps after it would meet a line out of step and are not run; the number in the message
        // counts from 1.
        size_t before = side.failures().size();
        steps_[i](side);
        if (side.failures().size() != before) {
            side.fail("(at step " + std::to_string(i + 1) + " of the script)");
            return;
        }
    }
}

// ---- FakeModule

void module_thread_keeps_pace()
{
    ::setpriority(PRIO_PROCESS, id_t(::gettid()), -20);
}

FakeModule::FakeModule(PtyPair& pty, std::function<void(ModuleSide&)> body) : pty_(pty)
{
    thread_ = std::thread([this, body = std::move(body)] {
        module_thread_keeps_pace();
        ModuleSide side(pty_, &stop_);
        body(side);
        // The side lives on this thread's stack, so its failures are copied out before it goes.
        // Other threads may read failures_ only after the join.
        failures_ = side.failures();
    });
}

FakeModule::FakeModule(PtyPair& pty, ModuleScript script)
    : FakeModule(pty, [s = std::move(script)](ModuleSide& m) { s.run(m); })
{
}

FakeModule::~FakeModule()
{
    stop();
}

// Lets the body run to its own end, without setting the stop flag; stop() cuts it short. After a
// stop() it just returns what was recorded.
std::vector<std::string> FakeModule::finish()
{
    if (thread_.joinable())
        thread_.join();
    return failures_;
}

void FakeModule::stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

// ---- link_on_pty

PortConfig link_on_pty(const LinkSetup& setup, PtyPair& pty, const PtyTempDir& dir, int number)
{
    // The configuration keeps references to pty in its observers, so the pair must outlive it.
    // Table, notes and system root all lie under dir and the environment is left out, which keeps
    // the machine's own port setup out of the test.
    PortConfig pc = port_config_make(setup);
    // The observer is told of each write before its bytes go out, at the rate they go at.
    pc.dev.write_observer = [&pty](size_t n) { pty.note_sent(n); };
    pc.dev.discard_observer = [&pty] { pty.note_discarded(); };
    pc.ports.sys_root = dir / "no-system";
    pc.ports.table_file = dir / "ports.ini";
    pc.ports.notes_dir = dir / "state/dmsuite/lines";
    pc.ports.use_environment = false;
    pc.ports.overrides[number] = pty.slave_path();
    return pc;
}

// The port of pc must be open, as the device and its time of making come from there. With busy_ms
// of 0 or less, the note names no time until which the line is busy.
LineNote note_of_open_line(const PortConfig& pc, int rate, int64_t busy_ms)
{
    LineNote n;
    n.rate = rate;
    n.boot = line_note_boot();
    n.device = pc.opened.rdev;
    n.made_ns = pc.opened.made_ns;
    if (busy_ms > 0)
        n.busy_until_ms = line_note_now_ms() + busy_ms;
    return n;
}

bool note_earlier_send(PtyPair& pty, const PtyTempDir& dir, int rate, int64_t busy_ms,
                       std::string* why)
{
    PortConfig earlier = link_on_pty(LinkSetup{}, pty, dir);
    earlier.com.close_pause_ms = 0;
    if (!com_open(earlier, 3, rate)) {
        *why = com_last_error(earlier);
        return false;
    }
    // Stored before the close, while the opened port's data that the note is made from is current.
    const bool stored = line_note_store(earlier, note_of_open_line(earlier, rate, busy_ms), why);
    com_close(earlier);
    return stored;
}
