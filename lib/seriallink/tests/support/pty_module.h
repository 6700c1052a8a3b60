// Test fixture: a pseudo-terminal pair standing in for a serial cable with a module on it.
//
// The code under test opens PtyPair::slave_path() as its serial device (map a COM number to
// it with link_on_pty() below). The test plays the module on the master side, either
// step by step from a ModuleScript or with its own code on a ModuleSide:
//
//     PtyPair pty;
//     PortConfig pc = link_on_pty(SOME_LINK, pty, dir);   // a LinkSetup; COM3 -> the pty
//     FakeModule module(pty, ModuleScript()
//                                .expect(hex("12 01 49 5C")).reply(hex("15"))   // NAK
//                                .expect(hex("12 01 49 5C")).reply(hex("06")));
//     ASSERT_EQ(com_open(pc, 3, 9600), 1);
//     ... host calls ...
//     EXPECT_THAT(module.finish(), IsEmpty());   // every step happened as scripted
//
// or, for a module with state (e.g. one that keeps a memory image):
//
//     FakeModule module(pty, [&](ModuleSide& m) {
//         while (auto f = m.read_small(500)) { ...; m.ack(); m.send_small(SP_DC2, {...}); }
//     });
//
// The module side checks what the program set up: PtyPair::baud(), handshake(), and
// ModuleSide::await_baud() inside a script. PtyPair::close_master() (or the hang_up step)
// pulls the adapter. Ptys have no modem lines: CTS cannot be lowered on them.
//
// The frame helpers here are written independently of the library's, so they check it.
// support/pty_link_test.h has a GoogleTest fixture with the link already open.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "seriallink/com_config.h"
#include "seriallink/line_note.h"

using Bytes = std::vector<uint8_t>;

// "12 01 49 5C" -> bytes.
Bytes hex(std::string_view text);
// Bytes as "12 01 49 5C".
std::string hex_of(const Bytes& bytes);
// The characters of a text as bytes.
Bytes text_bytes(std::string_view text);

// A small or short frame built the plain way (type, length, data, sum or CRC).
Bytes plain_small_frame(uint8_t type, const Bytes& data);
Bytes plain_short_frame(uint8_t type, const Bytes& data);

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slave_path() const { return slave_path_; }
    int master_fd() const { return master_; }
    bool master_open() const { return master_ >= 0; }

    // The line settings as the program under test left them.
    termios settings() const;
    int baud() const;        // 0 when the rate is none of the usual ones
    bool handshake() const;  // RTS/CTS flow control on

    // Bytes written to the master that wait in the program's side, not yet read. The terminal
    // layer passes them on asynchronously: a test that puts bytes in front of the program
    // waits for them here before it lets the program look.
    size_t pending_input() const;

    // Closes the master: the program sees a hang-up, as when a USB adapter is pulled.
    void close_master();

    // The rate and the time each byte crossed the line at. A real line carries a byte at the
    // rate it was sent with, and when it was sent, however late the far end takes it; a pty
    // carries no rate and its reader may be held off, so the program's writes are noted here
    // as they are made (link_on_pty() has its port do that, just before the bytes go out)
    // and a module asks for the rates and times of the bytes it takes, in the order it takes
    // them. Bytes nobody noted (written past such a port) count at the rate the line has,
    // and the time, when they are taken. Times are ms of the monotonic clock.
    struct SentByte {
        int rate = 0;
        int64_t at_ms = 0;
    };
    void note_sent(size_t n);
    std::vector<SentByte> take_sent(size_t n);
    // What the program dropped from its output never crosses the line: the noted bytes beyond
    // what the master can still read are forgotten (link_on_pty() has its port tell).
    void note_discarded();
    // Reads what waits on the master, up to n bytes without waiting, and takes their rates
    // and times in one step (so that a drop meanwhile counts right): the count, 0 or -1 as
    // read() gives.
    long read_noted(uint8_t* buf, size_t n, std::vector<SentByte>& sent);

private:
    struct SentRun {
        size_t bytes = 0;
        int rate = 0;
        int64_t at_ms = 0;
    };

    int master_ = -1;
    int slave_ = -1;  // held open so the master never sees EIO while the program reopens
    std::string slave_path_;
    std::vector<SentByte> take_sent_locked(size_t n);

    std::mutex sent_mu_;
    std::deque<SentRun> sent_;  // noted bytes not yet taken, in runs of one write
};

// The bytes a pseudo-terminal takes from its program, in writes of write_size, before its far
// end reads any: what a program can hand the line at once. The kernel decides it (16 to 22 KB
// on the Linux of today, in steps of about 1 KB); a test whose send must overrun it asks.
size_t pty_capacity(size_t write_size);

// Waits until the clock that stamps what is made (files, links, pseudo-terminals) has moved
// past the change time of `path` (a link itself, not what it leads to): what is made
// afterwards under the same name tells itself apart from it.
bool await_stamp_after(const std::string& path);

// Makes pseudo-terminals, as another program would, until one gets `name` (the kernel hands
// out the lowest free number first); keeps them all in `made`. The one with the name, or
// nullptr when none of 64 got it.
PtyPair* pty_make_named(const std::string& name, std::vector<std::unique_ptr<PtyPair>>& made);

// A temporary directory removed with its contents at the end of the test.
class PtyTempDir {
public:
    PtyTempDir();
    ~PtyTempDir();
    PtyTempDir(const PtyTempDir&) = delete;
    PtyTempDir& operator=(const PtyTempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

// The module's end of the line. All waits are bounded; a missed expectation is recorded as a
// failure (and returned by FakeModule::finish), never thrown.
class ModuleSide {
public:
    explicit ModuleSide(PtyPair& pty, const std::atomic<bool>* stop = nullptr);

    // Exactly n bytes from the host, or fewer when ms pass first.
    Bytes read(size_t n, int ms = 2000);
    // Reads want.size() bytes and compares; false (and a failure) on a difference.
    bool expect(const Bytes& want, int ms = 2000);
    // True when nothing arrives within ms (else a failure).
    bool expect_silence(int ms);
    // Whatever arrives until the line has been quiet for quiet_ms (waiting ms for the first).
    Bytes read_burst(int ms = 2000, int quiet_ms = 30);

    void write(const Bytes& bytes);
    void ack();
    void nak();
    void send_small(uint8_t type, const Bytes& data);
    void send_short(uint8_t type, const Bytes& data);

    struct Frame {
        uint8_t type = 0;
        Bytes data;
        bool good = false;  // check byte(s) right
    };
    // A frame from the host; nullopt when it did not come whole within ms.
    std::optional<Frame> read_small(int ms = 2000);
    std::optional<Frame> read_short(int ms = 2000);

    // Waits until the program has set the line to baud (checked on the master side).
    bool await_baud(int baud, int ms = 30000);
    void sleep_ms(int ms);
    void hang_up();

    void fail(std::string what);
    const std::vector<std::string>& failures() const { return failures_; }
    bool stopped() const { return stop_ && stop_->load(); }
    // Every byte the host sent so far.
    const Bytes& received() const { return received_; }

private:
    PtyPair& pty_;
    const std::atomic<bool>* stop_;
    std::vector<std::string> failures_;
    Bytes received_;
};

// A module from a list of steps, run in order.
class ModuleScript {
public:
    ModuleScript& expect(Bytes bytes);                         // the host sends exactly these bytes
    ModuleScript& reply(Bytes bytes);                          // the module writes these bytes
    ModuleScript& reply_corrupted(Bytes bytes, size_t index);  // ... with byte index flipped
    ModuleScript& delay(int ms);
    ModuleScript& drop(size_t n);          // n bytes arrive and are ignored
    ModuleScript& expect_silence(int ms);  // the host sends nothing for ms
    ModuleScript& await_baud(int baud);    // the program switches the line to baud
    ModuleScript& hang_up();               // the adapter is pulled

    void run(ModuleSide& side) const;

private:
    std::vector<std::function<void(ModuleSide&)>> steps_;
};

// Runs a module body on its own thread until it returns (or the test ends).
class FakeModule {
public:
    FakeModule(PtyPair& pty, std::function<void(ModuleSide&)> body);
    FakeModule(PtyPair& pty, ModuleScript script);
    ~FakeModule();
    FakeModule(const FakeModule&) = delete;
    FakeModule& operator=(const FakeModule&) = delete;

    // Waits for the body to end and returns what went wrong on the module side.
    std::vector<std::string> finish();
    // Asks the body to stop (its waits end early) and waits for it.
    void stop();

private:
    PtyPair& pty_;
    std::atomic<bool> stop_{false};
    std::vector<std::string> failures_;
    std::thread thread_;
};

// Called first on a fake module's thread. A module answers as soon as a command has come,
// whatever else the machine does; the program under test waits for it only so long. The
// thread takes the processor before the ordinary work of a loaded machine (the highest
// priority of a time-shared thread) where the system lets it, else it runs as it is.
void module_thread_keeps_pace();

// A link record made from a program's setup whose COM number `number` is the pty; it finds no
// other ports (an empty system root) and keeps its port table in `dir`, and the lines' notes in
// `dir`/state/dmsuite/lines, where a program started with XDG_STATE_HOME=`dir`/state keeps them.
// Its writes are noted with their rate on the pty (PtyPair::note_sent), which must outlive the
// record's use.
PortConfig link_on_pty(const LinkSetup& setup, PtyPair& pty, const PtyTempDir& dir, int number = 3);

// The note a program leaves on the line pc has open, as it writes it: sent at `rate`, the line
// busy for busy_ms more (0: free).
LineNote note_of_open_line(const PortConfig& pc, int rate, int64_t busy_ms = 0);

// Leaves on the pty's line (COM3 of link_on_pty) the note of an earlier program's send at
// `rate`, still on the line for busy_ms more, as that program writes it. False, with why, where
// the port or the note could not be had.
bool note_earlier_send(PtyPair& pty, const PtyTempDir& dir, int rate, int64_t busy_ms,
                       std::string* why);
