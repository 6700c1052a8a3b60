// One way to talk to a module: an open COM port or the USB programmer (raw bytes, or the data
// of the small or short protocol), or a simulator's window over the program link. The
// terminals and the hardcopy viewer send, read, switch the module's protocol and rate,
// identify it, scan an RS-485 line and read its screen out through these calls only; the
// terminals, the file sender and the programmers send files paced by the module's room.
//
// A ModuleLink is a view, made by its program for as long as it talks: it owns neither the
// port nor the program link.
//
// Calls that give a count give it as a number >= 0 and a failure as its LinkError negated
// (link_error.h); every call leaves its outcome in ModuleLink::last, and
// module_link_error_message words it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "proglink/link_core.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_config.h"
#include "seriallink/identify.h"
#include "seriallink/line_note.h"
#include "seriallink/module_table.h"
#include "seriallink/upload_fill.h"

struct ModuleLink {
    PortConfig* pc = nullptr;  // an open port, or
    Link* link = nullptr;      // the program link to a simulator's window
    uint32_t sim = 0;
    uint32_t asking = 0;  // the window the simulator takes for its terminal
    bool cdc = false;     // the port is a USB CDC port (its interface value is 4)
    const std::atomic<bool>* stop = nullptr;     // set by another thread: end what runs
    int read_timeout_ms = LINK_SEND_TIMEOUT_MS;  // a simulator that does not answer in time
    // Attempts of each exchange of a read in a packet protocol (and as many repeats of a
    // damaged reply); 0: the port's own retries.
    int read_attempts = 1;
    // In a packet protocol, the port's retries after each read that fetched the module's
    // output (a program whose exchanges go with more attempts once a fetch is over); 0: the
    // retries they were before the read.
    int retries_after_read = 0;
    // In a packet protocol, module_link_read makes one exchange per call with the port's own
    // attempts and repeats (for a reader that keeps room for one whole answer).
    bool one_exchange = false;
    // Further reasons to end what runs (a key, the port closing); asked often.
    std::function<bool()> stopped_by{};
    // Waits ms milliseconds (a program that serves the program link meanwhile pumps it
    // here); empty: module_link_wait sleeps on the port and its cancel descriptor.
    std::function<void(int ms)> pause{};
    // A stop that ends the wait for the acknowledge of a packet of module input that went out
    // whole (the port's cancel; stop and stopped_by end only what follows) need not give the
    // packet up: with settle_stopped its acknowledge is still awaited for the rest of the
    // protocol's wait, and the packet counts as sent when it comes (module_link_send
    // succeeds; a paced send ends after it). settle_abort, asked meanwhile, gives it up at
    // once (the program ends). Off: the stop gives the packet up.
    bool settle_stopped = false;
    std::function<bool()> settle_abort{};
    // Module input that went since the link was made: raw bytes handed to the line (those of
    // a send that stopped in its middle too), the data of packets the module acknowledged,
    // bytes posted to a simulator. A caller tells how much of a send went by the difference.
    uint64_t input_sent = 0;
    // The outcome of the last call: NONE after a success, else why it failed.
    LinkError last = LinkError::NONE;
    // Words the link has for the user on the way (a line's note it ignored or cannot keep, in
    // one line each); empty: they go unsaid.
    std::function<void(const std::string& text)> notice{};
    // A simulator: the keys its key buffer held at the last read (a terminal fetches them).
    uint32_t sim_keys = 0;
};

// The words for ModuleLink::last ("the port has gone (adapter unplugged?)", "the simulator
// has gone").
const char* module_link_error_message(const ModuleLink& ml);

bool module_link_is_port(const ModuleLink& ml);

// A simulator's window whose title says it serves a COM port: the port's number (it answers
// over that port, so nothing it says reaches the program link), else 0.
int module_link_sim_com_port(const ModuleLink& ml);
// True once what runs is to end: stop, stopped_by, or the port's own cancel (PortConfig::
// cancel, a program ending on a signal), which every wait of a send then heeds.
bool module_link_stopped(const ModuleLink& ml);

// Waits ms milliseconds; false when the link was stopped meanwhile. An open port that ends
// meanwhile (its far end closed, the adapter pulled out) ends the wait at once (true: the next
// call on the port finds it gone). On a port with a cancel descriptor (PortConfig::cancel_fd) it
// sleeps until that descriptor or the port wakes it, so whatever stops the link should make the
// descriptor readable; without one it asks every 10 ms while something may stop it (stop,
// stopped_by, the port's cancel), and sleeps its whole time where nothing can. A program's own
// pause (ModuleLink::pause) is given the wait in steps of at most 100 ms, the port looked at
// between them.
bool module_link_wait(const ModuleLink& ml, int ms);

// Sends bytes as module input (raw, as protocol data, or posted to the simulator). False
// when they did not go out (ml.last says why: NOT_OPEN without a port or simulator window,
// HELD, NO_ACK, REMOVED, CANCELLED, ...; raw, some may have gone: ModuleLink::input_sent
// counts them). A packet in flight at a stop is settled as ModuleLink::settle_stopped says.
bool module_link_send(ModuleLink& ml, std::span<const uint8_t> data);
bool module_link_send_text(ModuleLink& ml, std::string_view text);

// Reads what the module has sent, at most max bytes, without waiting: the count, 0 when
// nothing waits; or a failure negated: NOT_OPEN (no open port, no simulator window),
// REMOVED (the port, which is then closed, or the simulator's window has gone), IO, or in a
// protocol the exchange's own (NO_ACK, TIMEOUT, ...: the module did not answer, which a
// caller may take for silence).
// In a protocol the module's output is fetched with read_attempts per exchange (the
// program's retries are kept, or become retries_after_read): a full frame of 64 bytes or more
// means more may wait. With one_exchange it is asked once, with the port's attempts and
// repeats.
int module_link_read(ModuleLink& ml, uint8_t* buf, int max);

// The largest packet the module takes in the port's packet protocol, as it answers 'P' (with
// the port's attempts and repeats; the answer is not module output). 0 without a packet
// protocol (raw bytes, a simulator's window), where nothing is asked; a failure negated:
// NOT_OPEN, or the exchange's own (NO_ACK, TIMEOUT, BAD_REPLY, ...).
int module_link_largest_packet(ModuleLink& ml);

// How long the line must stay quiet before what the module sent earlier counts as drained:
// a simulator served by its 100 ms timer sends in slices a tick apart, and a loaded machine
// may run the timer late. A simulator's window hands over what it holds at once.
constexpr int MODULE_QUIET_MS = 250;
constexpr int MODULE_QUIET_LINK_MS = 50;
// The longest a drain goes on while the module keeps sending.
constexpr int MODULE_DRAIN_LIMIT_MS = 10000;

// Reads and drops what the module sends (answers to earlier commands, output nobody read)
// in reads of at most chunk bytes, until nothing has come for quiet_ms (-1: the link's own,
// MODULE_QUIET_MS on a raw port, MODULE_QUIET_LINK_MS for a simulator's window, and in a
// packet protocol until an answer is empty), limit_ms have passed or the link is lost; the
// number of bytes dropped.
size_t module_link_drain(ModuleLink& ml, size_t chunk = 1024, int quiet_ms = -1,
                         int limit_ms = MODULE_DRAIN_LIMIT_MS);

// ---- Sending paced by the module's room

// How the chunks of a paced send wait for room in the module (raw bytes go one after the
// other, the port's handshake pacing them).
enum class PacedRoom {
    NONE,    // in a protocol too: frame after frame
    ASK,     // the module's free input room ('I') is asked whenever the room known is less
             // than the next chunk
    ASSUME,  // without acknowledges: the input is dropped and, after assume_pause_ms, a
             // packet's room is taken for granted
};

// What differs between the programs' paced sends.
struct PacedSendOptions {
    int chunk = 0;            // bytes per chunk; 0: the port's block size raw, its packet size
                              // in a protocol (never more than a frame of the protocol holds)
    bool ask_packet = false;  // in a protocol, the module's largest packet ('P') when it answers
    PacedRoom room = PacedRoom::ASK;
    int room_asks = 0;        // asks for one chunk's room before the send gives up (0: no limit)
    int room_limit_ms = 0;    // time one chunk may wait for room (0: no limit)
    int room_pause_ms = 10;   // after an answer with too little room
    int assume_pause_ms = 1;  // ASSUME: before each chunk
    int ack_wait = -1;        // ticks for each frame's acknowledge: -1 the port's own, 0 none (a
                              // frame that was written counts as taken)
    int retries = 0;          // attempts of each frame for the time of the send (PortConfig::
                              // retries); 0: the port's own
    // Asked before each chunk and while waiting for room: true ends the send (CANCELLED).
    std::function<bool()> stop{};
    // After each chunk: the bytes sent so far and in all; false ends the send (CANCELLED).
    std::function<bool(size_t sent, size_t total)> progress{};
    // ASK: output the module reports while its room is asked is fetched and handed here with
    // the bytes sent so far; false ends the send (CANCELLED). Empty: it stays in the module.
    std::function<bool(std::span<const uint8_t> output, size_t sent)> output{};
    // The longest record the module's uploads hold: no fill of a cut (here or in the line's
    // note) is longer; 0: as long as the stream's own records.
    size_t fill_limit = 0;
    // A tail its caller may keep back: before the chunk that would carry the data's byte
    // keep_from, keep_tail is asked; true ends the send just before that byte (that chunk
    // shortened, or none), a whole send of the bytes before it, the rest left to the caller.
    // The chunks before go as they would without it. Empty: the data goes whole.
    size_t keep_from = SIZE_MAX;
    std::function<bool()> keep_tail{};
};

// Sends data as module input in chunks, each when the module has room for it (module_link_
// send: raw, as frames, or posted to a simulator). The number of bytes sent: all of them, or
// fewer with ml.last saying why (CANCELLED, TIMEOUT: no room in time, NO_ACK, HELD, REMOVED,
// or the failure of a room request) or NONE (the tail kept back, keep_tail); NOT_OPEN negated
// when there is no port or simulator.
// The port's settings are as before afterwards.
long module_link_send_paced(ModuleLink& ml, std::span<const uint8_t> data,
                            const PacedSendOptions& opt);

// ---- How a send ended, and the module left ready after one that ended early

// How a send ended.
enum class SendEnd {
    DONE,     // every byte was handed over
    STOPPED,  // its caller stopped it (a key, a Stop button, a signal)
    HELD,     // given up on a time-out: the line or the module held the data back (CTS, a write
              // that did not go out, no room, no acknowledge, replies that never came right)
    FAILED,   // the link was lost (the port or the simulator has gone, nothing open, the
              // device fails)
};

// What a send did.
struct SendOutcome {
    SendEnd end = SendEnd::DONE;
    LinkError why = LinkError::NONE;  // what ended it early
    size_t handed = 0;     // bytes handed over at most: written to the line (raw bytes), sent in
                           // frames (acknowledged or on their way), posted to a simulator
    size_t confirmed = 0;  // of them, taken by the module for certain: acknowledged frames and
                           // posted bytes (raw bytes never are)
    bool done() const { return end == SendEnd::DONE; }
};

// How a send that ended with why (NONE: every byte went) ended: CANCELLED is a stop, a lost
// link a failure, anything else given up on a time-out.
SendEnd module_link_send_end(LinkError why);

// module_link_send_paced of stream from its byte from on (what lies before went already),
// telling how the send ended and how far it got, in the stream's bytes (keep_from too). The line's
// note (line_note.h) says where the module may be as the send goes, and what it was left in.
SendOutcome module_link_send_outcome(ModuleLink& ml, std::span<const uint8_t> stream,
                                     const PacedSendOptions& opt, size_t from = 0);

// Where a raw send and the port's account of its line stand at a check of the line's note,
// before a chunk goes: the port's count of bytes written, its clock reading (serial_clock_us)
// and when its line will have carried all it took (SerialDevice::line_free_us).
struct RawNoteAt {
    uint64_t written = 0;
    int64_t clock_us = 0;
    int64_t line_free_us = 0;
    size_t chunk = 0;  // the chunk about to go
};

// Until where a raw send's checks can change nothing in its note (module_link_internal.h), so
// that they are skipped while a check's place is held.
struct RawNoteQuiet {
    uint64_t written_to = 0;   // the count written stays at most this
    int64_t clock_to_us = -1;  // the clock at most this
    // The line's end no sooner than this, and no later than this (a write that found the port
    // full puts it later at once, beyond what the writes' line time does: serial_line_full).
    int64_t line_free_from_us = 0;
    int64_t line_free_to_us = INT64_MAX;
    size_t chunk = 0;  // the chunk no larger
    bool holds(const RawNoteAt& at) const
    {
        return at.written <= written_to && at.clock_us <= clock_to_us && at.chunk <= chunk &&
               at.line_free_us >= line_free_from_us && at.line_free_us <= line_free_to_us;
    }
};

// How far a send of a stream got, for a sender that goes chunk by chunk itself (the paced send
// keeps one too): the line's note kept as it goes, and the outcome built one way for every
// sender. Raw bytes count as handed once written to the line; a frame counts once
// acknowledged, and a frame that left whole without its acknowledge (a stop in its wait, no
// acknowledge in the attempts) may have been taken; a post to a simulator counts once taken.
class SendTally {
public:
    // A send of stream on ml from its byte from on (what came before has gone already);
    // fill_limit as PacedSendOptions::fill_limit.
    SendTally(ModuleLink& ml, std::span<const uint8_t> stream, size_t fill_limit = 0,
              size_t from = 0);
    ~SendTally();
    SendTally(const SendTally&) = delete;
    SendTally& operator=(const SendTally&) = delete;
    // The next n bytes are about to go. Raw, while the note cannot change this costs a few
    // comparisons (the pacing loop asks before each chunk).
    void going(size_t n)
    {
        going_ = n;
        if (!raw_pc_) {
            chunk_written_ = ml_.pc ? ml_.pc->written : 0;
            if (framed_) {
                // Frames go at one size but the last: the line time of one is worked out once.
                if (n != frame_ || ml_.pc->baud != frame_baud_)
                    frame(n);
                note_.going(sent_, std::min(sent_ + n, size_), frame_ms_, n,
                            ml_.pc->dev.clock_us / 1000 + clock_offset_ms_);
            }
            return;
        }
        chunk_written_ = raw_pc_->written;
        if (!quiet_.holds({.written = raw_pc_->written,
                           .clock_us = raw_pc_->dev.clock_us,
                           .line_free_us = raw_pc_->dev.line_free_us,
                           .chunk = n}))
            check(n);
    }
    // They went (module_link_send succeeded). On a port that counts what it holds, the note
    // then names the place handed over.
    void went(size_t n)
    {
        sent_ = std::min(sent_ + n, size_);
        going_ = 0;
        if (counted_)
            check(0);
    }
    // The bytes that went so far.
    size_t sent() const { return sent_; }
    // The send ended, why it did (NONE: nothing went wrong): how, and how far it got. The line's
    // note says so.
    SendOutcome end(LinkError why);
    // The send pauses with every byte that went kept for the module (the port closes and the
    // line carries them out): the note says the module is just after them.
    void handed_over();
    // The stream ends before its byte at for this send: its sender keeps the rest back
    // (PacedSendOptions::keep_tail), and a send that got there is whole.
    void kept(size_t at);

private:
    void check(size_t n);              // going's check of the line's note
    void frame(size_t n);              // the line time of a frame of n bytes
    long ahead() const;                // what the line may still carry (com_output_ahead)
    size_t on_line(long ahead) const;  // of which this send's raw bytes
    size_t handed_raw() const;
    void say_note_failure();  // once: the note could not be written
    ModuleLink& ml_;
    std::span<const uint8_t> stream_;
    size_t size_;
    size_t from_;
    uint64_t written_ = 0;        // the port's count of bytes written when the send began
    uint64_t chunk_written_ = 0;  // ... when the chunk in hand began
    size_t sent_;
    size_t going_ = 0;  // bytes of the chunk in hand
    size_t lo_;         // raw: the place the module has reached at least
    LineNoteKeeper note_;
    int64_t clock_offset_ms_ = 0;   // the notes' clock less the port's (serial_clock_us)
    PortConfig* raw_pc_ = nullptr;  // a raw send's port, while its note is kept
    RawNoteQuiet quiet_{};          // raw: where the checks can change nothing
    // Raw on a port that counts what its driver holds: what the port's close carries out of it,
    // and the note is checked after each chunk too.
    size_t carried_at_close_ = 0;
    bool counted_ = false;
    bool note_said_ = false;
    // While the note is kept, the port's waits keep it too (PortConfig::on_wait): what the port
    // called before.
    PortConfig* waited_pc_ = nullptr;
    std::function<void()> port_waited_;
    // Frames, while their note is kept: the line time of the last frame's size at the port's
    // rate.
    bool framed_ = false;
    size_t frame_ = SIZE_MAX;
    int frame_baud_ = 0;
    int frame_ms_ = 0;
};

// What module_link_complete_record did.
struct RecordEnd {
    long dropped = -1;      // bytes of unsent output dropped, as the driver counted them (-1: it
                            // cannot tell, or nothing was dropped: frames and posts are never cut)
    size_t lo = 0, hi = 0;  // the module took at least lo and at most hi bytes of the stream
    UploadFill fill{};      // what completes the command the module may be in
    bool sent = false;      // the fill went out whole (true for an empty fill)
};

// After a send of stream (an upload file, a file of display commands) ended early, stopped or
// given up (sent: its outcome; opt: the options it went with): drops what the line has not
// carried and sends the fill that completes the memory record or command the module may have
// been left in (upload_fill.h), so that it takes what comes next as commands: the next
// programming, a terminal's bytes. Raw bytes the driver still held are dropped, and the
// module took at least what was handed minus what the driver held (nothing is known when it
// cannot tell); frames and posts go whole, so the module took the confirmed ones and maybe
// the one on its way. The fill goes as the send went (raw, in frames paced by the module's
// room as opt says, posted) and goes on for as long as the module takes it: the stop that
// ended the send ends none of its waits, only a module that stops taking it (a packet's own
// attempts, the write's own limit) does (a program ends it by ending, on a second signal). Nothing
// is done after a send that was done or lost its link. abort, asked while the fill goes, ends it at
// once (a program that stays in its wait to the end: its end asked anew); raw bytes of the fill
// handed to the line by then stay there (the caller drops none of them: the port's close carries
// them out), and the note names the rest.
RecordEnd module_link_complete_record(ModuleLink& ml, std::span<const uint8_t> stream,
                                      const SendOutcome& sent, const PacedSendOptions& opt = {},
                                      const std::function<bool()>& abort = {});

// When a program has opened a port, before its first byte or rate change: at the rate and in
// the protocol the line's note names (line_note.h), the line is first given what the note says
// it may still carry (their line time, or until a port that counts its output says it holds
// none), then a send the note says was cut with the module inside a command is completed (in
// frames paced as opt says) and given its line time; only then are the port's rate and
// protocol as before, and the note says the module is outside every command. The fill is given
// twice its line time and 3 s: a module that has not taken it then (one that speaks no protocol
// the note names) is taken to be outside every command too. A wait of 2 s or more, a fill the
// module is to acknowledge and one given up are said (ModuleLink::notice). A note outside
// bounds (the modules the program talks to) is named to the user ("line note <path> ignored:
// <why>") and removed. A stop of the link ends it at once, and so does the port's end (the note
// stays); stopped while the line may still carry the earlier bytes, the port keeps their rate
// (its program then closes it). A note that cannot be written is said once each time the port
// opens.
// A note at a rate the port does not take is named with the port's reason ("line note <path> not
// followed (<why>): ...") and kept; a port that has gone at that rate change is lost as in the
// wait.
struct NotedLine {
    bool noted = false;     // there was a note for the port
    bool filled = false;    // a fill went
    bool busy = false;      // the line may still have carried an earlier send's bytes
    size_t fill_bytes = 0;  // the fill's bytes
    bool stopped = false;   // a stop ended it
    bool lost = false;      // the port ended meanwhile (the note stays as it was)
};
NotedLine module_link_complete_noted(ModuleLink& ml, const PacedSendOptions& opt = {},
                                     const LineNoteBounds& bounds = {});

// The line has carried the last byte of a send that ended cleanly (the module answered after
// it, or the sender waited until the line could have carried it): the port's account and the
// line's note (when the module is outside every command) say the line carries nothing more, so
// that the next program on it need not wait.
void module_link_line_free(ModuleLink& ml);

// n more bytes went to the line after a send the note keeps (a command after its stop): the note
// says the line may carry what the port says it may still carry, those bytes with it.
void module_link_line_more(ModuleLink& ml, size_t n);

// Hands text to ModuleLink::notice, when there is one.
void module_link_notice(const ModuleLink& ml, const std::string& text);

// The outcome of a raw send whose caller dropped what the line had not carried at its stop
// (com_discard_output gave held, com_output_counted said counted), for module_link_complete_
// record: the bytes the driver counted as dropped were never handed over; of a driver that
// keeps no count, the module took at least what com_maybe_dropped leaves. Unchanged when
// nothing was dropped (held < 0).
SendOutcome module_link_after_drop(SendOutcome out, long held, bool counted);

// ---- The module's rate and protocol

// How a new rate is told to the module.
struct ModuleBaudOptions {
    BaudForm form = BaudForm::LONG;
    bool newest_crlf = false;  // "\r\n" after the newest series' rate, else "\n"
    // In a protocol, the command goes as a small SP_DC1 frame written without waiting for
    // its acknowledge (which may come at either rate); otherwise as module input.
    bool frame_unacknowledged = false;
    int probe_ms = 0;     // the port rests this long at the new rate and again at the old
                          // one while it is tried
    int settle_ms = 200;  // before the port follows
    bool drain = false;   // drop what came meanwhile (the acknowledge) before it follows
    int after_ms = 0;     // after the port followed
};

// The command form of a module-table row: the newest series' "#XCR" text for MODULE_MARVEX,
// else ESC 'X' 1 ESC '+' index.
ModuleBaudOptions module_baud_for_row(int row);

// Tells the module a new rate, waits and sets the port's own rate (a simulator has none).
// The module is told only a rate the port has shown it takes: the port is set to it and back
// first. Should the port then not follow after all, the module is told the old rate again.
// The number of command bytes sent; or a failure negated: the port cannot take the rate
// (SETUP: the module was not told, or told the old rate again; the port keeps the old one,
// pc->error says why), or the command did not go out (the port keeps its rate).
int module_link_set_baud(ModuleLink& ml, int rate, const ModuleBaudOptions& opt);
inline int module_link_set_baud(ModuleLink& ml, int rate, int row = -1)
{
    return module_link_set_baud(ml, rate, module_baud_for_row(row));
}

// The rows whose hardcopy goes faster without the packet protocol: the ZoltTFT rows and
// the Gryfon34-R.
bool module_row_leaves_protocol(int row);

// Switches the module's packet protocol (0 raw, 1 small) with the 12-byte command and waits
// 100 ms; the port's protocol follows. The ZoltTFT66-R is asked for its version first:
// firmware 1.0 cannot switch its protocol off, and then nothing is sent. True when sent; a
// command that did not go out leaves the port's protocol as it was.
bool module_link_switch_protocol(ModuleLink& ml, int on, int row = -1);

// ---- Identification

// Sends ESC '?' (after dropping earlier output) and reads the answer as it comes until it is
// whole, or answer_ms passed without it. The number of bytes in reply (room for 16).
int module_link_ask_identity(ModuleLink& ml, uint8_t* reply, int answer_ms);

struct ModuleIdentifyOptions {
    int answer_ms = 2000;  // the wait for the answer to ESC '?'
    bool video = false;    // newest series: its row takes the video frame's size
};

// Identifies the module: ESC '?' raw (an answer that is no module's, earlier output still
// arriving, is asked for once more), then on a port without an answer the raw small-protocol
// probe, which leaves the port in the protocol the module speaks. The row of table (whose
// width and height become the answer's), or -1 (at once, asking nothing, for a simulator that
// serves its COM port). A newest-series module fills the MODULE_MARVEX row of table (when it
// has one) and leaves the short protocol on.
int module_link_identify(ModuleLink& ml, std::vector<ModuleInfo>& table,
                         const ModuleIdentifyOptions& opt);

// The module's name: on a port in a packet protocol asked as proto_module_name does
// (SERIES_NEWEST, SERIES_OLDER, or SERIES_UNKNOWN with "unknown Module"); elsewhere nothing
// is asked and the name is "unknown Module".
int module_link_name(ModuleLink& ml, std::string& name);

// ---- RS-485

enum class ScanAnswer {
    NAME,     // the module's name, as proto_module_name asks it
    VERSION,  // ESC 'S' 'V' as data, the answer fetched after answer_wait_ms from byte 3 on
};

struct ModuleScanOptions {
    int first = 0;
    int last = 255;
    int ack_wait = 0;  // ticks an address has to acknowledge; 0: the program's own wait
    // Attempts of every exchange of the scan; 0: one for the selection, the program's own
    // retries and timing for the answer.
    int retries = 0;
    int settle_ms = 0;  // a pause after the input was dropped, before the first address
    ScanAnswer answer = ScanAnswer::NAME;
    int answer_wait_ms = 300;        // VERSION
    std::function<bool()> cancel{};  // asked before each address: true ends the scan there
    std::function<void(int address)> probing{};                         // before each address
    std::function<void(int address, const std::string& text)> found{};  // a module answered
};

struct ModuleScanHit {
    int address = 0;
    std::string text;  // its name or version text
};

// Selects each address from first to last with one attempt and lists those acknowledged
// with the text they answered (an address whose VERSION answer cannot be fetched is left
// out). Ends before the next address once cancel says so, and as soon as the link is
// stopped. Needs a port in the small
// protocol: nothing is probed otherwise. The port's retries and timing are kept.
std::vector<ModuleScanHit> module_link_scan(ModuleLink& ml, const ModuleScanOptions& opt);

// Selects an RS-485 address with the program's retries; with name set, a module that
// acknowledged is asked its name. True when acknowledged.
bool module_link_select(ModuleLink& ml, int address, std::string* name = nullptr);

// ---- Reading a screen out

enum class ReadoutEnd {
    DONE,
    SILENT,
    STOPPED,
    REFUSED,
    GONE,  // the port or the simulator's window has gone (ModuleLink::last says which)
};

struct ReadoutOptions {
    int chunk = 1024;      // bytes read at most per tick
    int tick_ms = 20;      // the wait after a tick that brought nothing
    int silent_ticks = 0;  // so many empty ticks in a row give up (0: no limit)
    int silent_ms = 0;     // so long without a byte gives up (0: no limit)
};

// The consumer of a read-out.
struct ReadoutSink {
    std::function<bool()> done{};                          // the whole reply is in
    std::function<size_t()> room{};                        // bytes it takes at most now
    std::function<bool(std::span<const uint8_t>)> feed{};  // false: this is no reply of it
    std::function<void(bool got)> tick{};                  // after each read (got: bytes came)
};

// Reads the reply tick by tick into the sink until it is done, the module fell silent, the
// sink refused bytes, the link was stopped or lost. A read the module did not answer (in a
// protocol) counts as a tick without bytes.
ReadoutEnd module_link_readout(ModuleLink& ml, const ReadoutOptions& opt, const ReadoutSink& sink);

// ---- Step by step: a caller's own sequence of requests, fixed waits and awaited answers

// Writes bytes on the line as they are, whatever the protocol (a probe, a frame built ahead
// whose acknowledge is not awaited); a simulator takes them as module input. False when they
// did not all go out (ml.last says why).
bool module_link_write(ModuleLink& ml, std::span<const uint8_t> bytes);

// In a packet protocol: a request in a command frame, acknowledged by the module (the
// request's answer, if any, is the caller's to read). False when it was not (ml.last says
// why; NOT_OPEN also for a port without a packet protocol).
bool module_link_command(ModuleLink& ml, std::span<const uint8_t> request);

// How an answer is waited for.
struct ModuleAnswerOptions {
    int pause_ms = 0;      // first a pause, kept whole: the module's time for the request
    int answer_ms = 1000;  // then the answer is read as it comes, for at most this long
    // The whole answer's length by its first bytes (0 while they say nothing); nullptr: max.
    size_t (*length)(std::span<const uint8_t> got) = nullptr;
};

// Waits for the module's answer and reads it into reply, at most max bytes, as it comes (on a
// raw port from the line, in a packet protocol fetched from the module's output, from a
// simulator's window) until it is whole or answer_ms have passed, the link is lost or stopped.
// The number of bytes read (fewer than whole: ml.last says why, if a failure did); a failure
// negated when nothing could be asked (NOT_OPEN, CANCELLED during the pause).
int module_link_answer(ModuleLink& ml, uint8_t* reply, int max, const ModuleAnswerOptions& opt);

// How the identification is asked.
struct IdentityAskOptions {
    std::span<const uint8_t> before{};  // sent ahead of ESC '?', in the same data
    bool drain = true;                  // what the module sent before is dropped first
    // The answer (its length by identify_answer_length unless another is given).
    ModuleAnswerOptions answer{.pause_ms = 0, .answer_ms = 2000, .length = nullptr};
};

// Sends ESC '?' (behind opt.before) as module input and reads the answer as it comes until it
// is whole (3 or 9 bytes; reply has room for ID_LONG). The number of bytes in reply, or a
// failure negated when the request did not go out.
int module_link_ask_identity(ModuleLink& ml, uint8_t* reply, const IdentityAskOptions& opt);
