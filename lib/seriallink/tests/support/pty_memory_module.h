// A display module with a memory (EEPROM or DATA-FLASH) on the far end of a pseudo-terminal,
// for programming tests.
//
// It listens at one baud rate (bytes sent at another rate are noise to it), answers the
// identification request, reads, writes and closes its memory, follows the baud command, and
// speaks raw bytes or the small protocol. It can be told to refuse a write ('E'), to hand back
// a damaged byte, to stall or to hang up after some bytes were written, and to ignore writes
// (write protection).
//
// Its memory commands are ESC '&' letter address length command, the letter naming one of
// its areas (FakeMemoryArea: the width of address and length, and where the area's addresses
// lie in the memory). Commands: 'R' reads (a read of 0 bytes at 0 answers the size in kB,
// low and high, when size_in_kb is set), 'W' writes, 'J' closes the memory (the module
// restarts). In the small protocol it answers 'I' (buffer state), 'P' (largest packet) and
// 'S' (its output), and acknowledges 'D' (packet size and time-out) and every other frame.
//
//     PtyPair pty;
//     FakeEepromConfig cfg;  cfg.ident = fake_ident_long(128, 64, 'H', 1, 'B');  // Zolt418-C
//     FakeEeprom module(pty, cfg);
//     ... program COM3: HostIO::prog_port = link_on_pty(...) ...
//     module.stop();  EXPECT_EQ(module.memory_range(0, n), image);
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "line_pace.h"
#include "pty_module.h"

// One memory area as the module addresses it: address = base + number x unit.
struct FakeMemoryArea {
    char letter = 'E';
    int address_bytes = 2;
    int unit = 1;
    size_t base = 0;
};

struct FakeEepromConfig {
    std::vector<FakeMemoryArea> areas = {FakeMemoryArea{}};
    bool size_in_kb = false;        // a read of 0 bytes at 0 answers the memory size in kB
    Bytes size_answer;              // when not empty: a read of 0 bytes at 0 answers these
    int packet = 255;               // the largest packet it reports ('P')
    int rate = 115200;              // the rate it listens and answers at
    bool small = false;             // the small protocol is on
    Bytes ident;                    // its answer to ESC '?'
    size_t memory = 65536;          // EEPROM bytes; reads at or beyond this get no answer
    uint8_t blank = 0xFF;           // what each of them holds at first
    bool protect = false;           // writes are ignored
    long corrupt_at = -1;           // a read-back gives this address's byte inverted
    long refuse_at = -1;            // a write over this address is answered with 'E'
    long stall_after = -1;          // after this many written bytes it does nothing more
    long hang_up_after = -1;        // after this many written bytes the adapter is pulled
    bool hang_up_at_close = false;  // the adapter is pulled when the close command comes
    bool hang_up_at_rate = false;   // ... when a rate command comes (ESC '+')
    long interrupt_after = -1;      // after this many written bytes Ctrl-C is pressed (SIGINT)
    long interrupt_commands = -1;   // ... or once it has taken (and answered) this many memory
                                    // commands (FakeEeprom::commands)
    long hold_after = -1;           // after this many written bytes it reads nothing more until
                                    // released (FakeEeprom::release): the host's output backs
                                    // up, a packet waits for its acknowledge
    int hold_ms = -1;               // ... or until it has held the line back so long
    long deaf_after = -1;           // after this many written bytes it hears nothing more: what
                                    // it has not taken yet and all that comes is dropped until
                                    // FakeEeprom::hear_again (the program that sent them was
                                    // killed there, its port gone with it)
    std::function<void()> on_deaf;  // called on the module's thread as it stops hearing
    int room = 255;                 // free input room it reports (small protocol)
    int turnaround_ms = 0;          // before each acknowledge and answer
    int wake_ms = 0;                // still starting up when the first bytes come: it takes
                                    // them (and all after) this much later; they keep the
                                    // rate they were sent at
    int pace_baud = 0;              // takes the host's bytes no faster than this
    bool any_rate = false;          // hears bytes sent at any rate (a simulator joined by a
                                    // pseudo-terminal: no line between them)
    Bytes report;                   // sent of its own accord just before its first answer
                                    // to ESC '?' (an input report that was on its way)
    int reports = 1;                // ... and before so many of its answers
    // '#' commands of an upload file's head read their numbers as a module does, skipping
    // every other byte until a digit or '$' comes: #MS, #DO, #TC (one), #TP (two), #BR (nine).
    // Off: '#' is an ordinary character.
    bool hash_numbers = true;
    // ESC 'X' n: it says nothing for n x 100 ms (counted in waited_ms() either way). Off, it
    // answers at once, so that tests with shortened waits do not meet it.
    bool keeps_waits = false;
    // Small protocol: the first data frame this picks (by its data) is taken but never
    // acknowledged (the module was busy past the host's wait, its acknowledge lost), so the
    // host sends it again; the copy that comes next is taken as well (its data twice), or,
    // with drops_repeat, acknowledged and dropped (as are further copies right after it).
    std::function<bool(const Bytes& data)> unacked_frame;
    bool drops_repeat = false;
    // Small protocol: the first reply to 'S' that carries output once this many bytes were
    // written (a read-back's, say) comes late: it is held back until the host's next frame has
    // come (the host's wait for it has ended and it asks again), then written just before that
    // frame is answered.
    long late_output_after = -1;
    // Raw: once its memory has been written, its answers to reads come this much later (a
    // module slow to read back what it has just written), late_reads of them (-1: all).
    int late_read_ms = 0;
    int late_reads = -1;
};

// The long identification answer of a module row's display (255 255 letter w h depth family).
Bytes fake_ident_long(int width, int height, char letter, int depth, char family);
// The same of a row of the module table (its colours as a depth in bits).
Bytes fake_ident_of_row(int row);

// An upload file as the Zolt compiler writes it, its text head left out: for each block of
// `block` image bytes the bar command and a write record (ESC '&' 'E', 16-bit address and
// length, 'W', the data), then the closing record.
Bytes fake_upload(const Bytes& image, size_t block = 256);
// An upload (fake_upload, records of 256) of a numbered image, longer than n bytes by at most a
// record and the closing one: what a test sends to overrun a port that holds n.
Bytes fake_upload_beyond(size_t n);
// An image of n bytes that, read as commands, are writes of 65535 bytes at address 0 (ESC '&'
// 'E' 0 0 FF FF 'W' over and over): a module that takes a record's data for commands from any
// byte on goes astray, takes all that follows for data and is never closed.
Bytes fake_misleading_image(size_t n);

class FakeEeprom {
public:
    FakeEeprom(PtyPair& pty, FakeEepromConfig config);
    ~FakeEeprom();
    FakeEeprom(const FakeEeprom&) = delete;
    FakeEeprom& operator=(const FakeEeprom&) = delete;

    // Ends the module's thread (waits for it).
    void stop();
    // A module held (FakeEepromConfig::hold_after) reads the line again.
    void release();
    bool holding() const { return holding_; }  // it has stopped reading and waits for release
    // A module that stopped hearing (FakeEepromConfig::deaf_after) drops what the line holds
    // now and hears what comes after it again; true once it does.
    bool hear_again();
    bool deaf() const { return deaf_; }

    Bytes memory_range(size_t from, size_t n) const;
    uint8_t byte_at(size_t address) const;
    bool closed() const { return closed_; }    // the close command came
    long written() const { return written_; }  // bytes written to the memory
    // The memory commands in the order they came: 'R', 'W', 'J' (with the letter of the
    // area: "DR", "DW", "DJ").
    std::vector<std::string> commands() const;
    // The memory address and first data byte of each write, in the order they came.
    std::vector<std::pair<size_t, uint8_t>> writes() const;
    // When each of those crossed the line (its last byte, as the host sent it; ms of the
    // monotonic clock), however late the module took it.
    std::vector<int64_t> command_times() const;
    std::vector<size_t> frame_sizes() const;           // small protocol: the data frames' lengths
    Bytes packet_setting() const;                      // the bytes of the last 'D' frame
    int rate() const { return rate_; }                 // the rate it listens at now
    int64_t last_byte_ms() const { return last_ms_; }  // when the last byte was taken
    long heard() const { return heard_; }              // bytes read from the line
    int asked() const { return asked_; }               // identifications asked (ESC '?')
    long waited_ms() const;                            // what ESC 'X' made it wait in all
    // When the first memory write began (-1: none), and the bytes that crossed the line in
    // both directions from then on.
    int64_t first_write_ms() const { return first_write_ms_; }
    long line_bytes_since_first_write() const { return line_bytes_ - line_bytes_at_write_; }
    std::vector<std::string> failures() const;
    bool replied_late() const { return replied_late_; }  // late_output_after: it has

private:
    void run();
    int next();  // the next byte of the command stream, -1 when stopping
    // The next byte from the line sent at the rate it listens at (paced), -1 when stopping.
    int raw_byte();
    bool fill_input();  // reads the line into in_ once it is used up; false when stopping
    bool hold();        // waits while held; false when stopping
    void command(int first);
    void hash_command();
    long hash_number();  // -1 when stopping
    void answer(const Bytes& bytes);
    bool frame_step();  // small protocol: one frame from the host
    void write_line(const Bytes& bytes);

    PtyPair& pty_;
    FakeEepromConfig cfg_;
    mutable std::mutex mu_;
    Bytes mem_;
    std::atomic<bool> stop_{false};
    long waited_ms_ = 0;
    std::atomic<int> asked_{0};
    int64_t quiet_until_ms_ = 0;  // ESC 'X': nothing is said before
    std::atomic<bool> closed_{false};
    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    std::condition_variable release_cv_;
    std::atomic<long> written_{0};
    std::atomic<int> rate_;
    std::atomic<int64_t> last_ms_{0};
    std::atomic<int64_t> first_write_ms_{-1};
    std::atomic<long> line_bytes_{0};
    std::atomic<long> heard_{0};
    std::atomic<long> line_bytes_at_write_{0};
    std::atomic<bool> deaf_{false};        // hears nothing (deaf_after)
    std::atomic<bool> hear_asked_{false};  // ... until the line is emptied (hear_again)
    bool dead_ = false;                    // stalled or hung up
    bool woken_ = false;                   // the first bytes came
    Bytes in_;                             // bytes read from the line, not yet taken
    size_t in_pos_ = 0;
    std::vector<PtyPair::SentByte> in_sent_;  // the rate and time each of them was sent at
    int64_t heard_ms_ = 0;                    // when the last byte taken was sent
    LinePace pace_;                           // pace_baud: the line's schedule
    Bytes data_;  // small protocol: data frame bytes for the interpreter
    size_t data_pos_ = 0;
    Bytes out_;  // small protocol: the module's send buffer
    Bytes last_reply_;
    std::vector<std::string> commands_;
    std::vector<int64_t> command_times_;
    std::vector<std::pair<size_t, uint8_t>> writes_;
    std::vector<size_t> frame_sizes_;
    Bytes packet_setting_;
    std::vector<std::string> failures_;
    // The frame FakeEepromConfig::unacked_frame picked has come; its data until a data frame
    // with other data comes.
    bool unacked_done_ = false;
    Bytes repeat_;
    Bytes late_reply_;  // late_output_after: the reply held back
    std::atomic<bool> replied_late_{false};
    std::thread thread_;
};

// The next program on the line after another one left it (COM3 of link_on_pty in dir, at rate,
// raw or in the small protocol), completing first what the line's note names: the module answers
// its identification with ident at once, and upload, sent whole, programs it (it is closed and
// holds image from address 0).
::testing::AssertionResult fake_next_programming(PtyPair& pty, const PtyTempDir& dir,
                                                 FakeEeprom& module, const Bytes& ident,
                                                 const Bytes& upload, const Bytes& image,
                                                 bool small, int rate = 115200);
