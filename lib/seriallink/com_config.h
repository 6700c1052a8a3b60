// PortConfig: the one serial link a program holds, its settings, and the options by which
// each program's link and frame layer behave.
//
// A program describes its link once, in its own folder, as a LinkSetup and makes its record
// from it:
//     constexpr LinkSetup SENDER_LINK = {.com = {...}, .timing = {...}, .cts_limit = 300, ...};
//     PortConfig link = port_config_make(SENDER_LINK);
// then sets what its options say (link.cts_limit = ..., link.block_size = ...) and passes the
// record to every com_* and proto_* call. Tests make a fresh record for each case.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/serial_device.h"
#include "seriallink/link_error.h"
#include "seriallink/port_discovery.h"

// How a program's com_* layer behaves.
struct ComOptions {
    bool usb_programmer = true;        // port 5512 can be opened
    bool programmer_reconnect = true;  // a failed queue reading on the programmer reopens it
    bool always_handshake = false;     // opens with RTS/CTS whatever the handshake flag says
    int write_timeout_ms = 1000;       // per write, plus 1 ms per byte and twice its line time,
                                       // after the line time of what is queued ahead of it
    int close_pause_ms = 50;           // before an open link is drained and closed
};

// Use PortConfig::cts_limit as the wait.
constexpr int PROTO_WAIT_CTS_LIMIT = -1;
// No repeat request after a bad reply (ProtoTiming::repeats).
constexpr int PROTO_NO_REPEATS = -1;

// How a program's frame layer times its waits (in ticks).
struct ProtoTiming {
    int ack_wait = 50;       // for the acknowledge of a sent frame
    int small_header = 50;   // small reply: type and length
    int small_data = 50;     // small reply: data and sum
    int short_header = 50;   // short reply: type and length
    int short_data = 50;     // short reply: data and CRC
    int attempts = 0;        // attempts per frame; 0 = PortConfig::retries
    int repeats = 0;         // repeat requests after a bad reply; 0 = PortConfig::retries,
                             // PROTO_NO_REPEATS none
    int retry_pause_ms = 0;  // small frames: pause after an attempt that was not acknowledged
};

// What a program's link starts with: its options and initial settings.
struct LinkSetup {
    ComOptions com{};
    ProtoTiming timing{};
    int handshake = 1;
    int cts_limit = 300;
    int block_size = 3;
    int retries = 3;
    int packet_size = 255;
};

// The largest short-protocol packet and the frame buffer that holds one.
constexpr int SP_SHORT_MAX = 2042;
constexpr int SP_FRAME_MAX = SP_SHORT_MAX + 5;

// The longest a wait on the line sleeps between calls of PortConfig::on_wait.
constexpr int COM_WAIT_LOOK_MS = 250;

enum class LinkType { NONE, COM, PROGRAMMER };

// A frame that went out whole and whose acknowledge wait a cancel ended: the module may take
// it yet (proto_settle awaits its acknowledge for the rest of the wait).
struct FrameInFlight {
    bool waiting = false;
    size_t data = 0;       // its data bytes
    int32_t deadline = 0;  // the tick at which its acknowledge wait ends
};

// The device a link opened, as com_reopen tells it from another: a pseudo-terminal that has
// gone never comes back, and a new one under its name is another program's line unless the
// port's name is a link made anew to it (its line came back: a relay started again).
struct ComDevice {
    bool pty = false;
    uint64_t rdev = 0;      // its device number
    int64_t made_ns = 0;    // its inode's change time: when the pseudo-terminal was made
    bool via_link = false;  // the port's name is a symbolic link to it:
    uint64_t link_ino = 0;  //   the link's inode and change time
    int64_t link_made_ns = 0;
};

enum PortProtocol : int { PROTOCOL_RAW = 0, PROTOCOL_SMALL = 1, PROTOCOL_SHORT = 2 };

// Where a fetch of the module's output stands (proto_fetch_output).
enum class FetchStage {
    NONE,
    ASKING,     // the module has not acknowledged the request: giving up loses none of its output
    ANSWERING,  // the module took the request and its answer is on its way
};

struct PortConfig {
    // Which port: 1..256 a COM port, PORT_PROGRAMMER the USB programmer, <= 0 none (the
    // terminals then talk to a simulator).
    int port = 0;
    int baud = 9600;

    // Settings that survive closing.
    int handshake = 1;          // RTS/CTS on COM ports; also switches the CTS wait of writes
    int cts_limit = 500;        // ticks a write waits while CTS is low
    int block_size = 3;         // block size of com_send; 0 or 1 = byte by byte
    int module_send_count = 0;  // bytes in the module's send buffer (last buffer info)
    int module_input_room = 0;  // room in the module's input buffer (last buffer info)
    int retries = 3;            // attempts of one protocol exchange
    int protocol = PROTOCOL_RAW;
    int packet_size = 255;  // largest data packet (small 1..255, short 256..2042)
    bool read_acks = true;  // false: a written frame counts as accepted (file sender -a0)
    // Called before every further attempt of a frame and every repeat request of the frame
    // layer (attempt counts from 1), so a caller can show that the module does not answer;
    // false gives the exchange up (it fails with LinkError::CANCELLED). Empty: every attempt
    // is made.
    std::function<bool(int attempt)> on_retry;
    // Asked about once a tick while a read or the CTS wait waits; true ends the wait early
    // (LinkError::CANCELLED), e.g. when the user pressed Esc or the port is being closed.
    std::function<bool()> cancel;
    // A descriptor that becomes readable whenever cancel may have turned true (-1: none).
    // With one, a read sleeps until input comes, this descriptor is readable or its time is
    // up, rather than waking each tick to ask cancel; while the descriptor stays readable
    // (its owner has not emptied it yet) the read asks once a tick again.
    int cancel_fd = -1;
    // Called while a call waits on the line (for room in the output, for CTS, for an answer, in
    // a pause of the module link) at least every COM_WAIT_LOOK_MS, so that what a send keeps
    // current goes on meanwhile (its line's note). Empty: nothing is called.
    std::function<void()> on_wait;

    ComOptions com{};
    ProtoTiming timing{};
    PortSystem ports;  // where port numbers are looked up

    // The open link.
    LinkType link = LinkType::NONE;
    SerialDevice dev;
    int open_baud = 0;  // the rate com_open was given (for reopening the programmer)
    // The rate com_open_held was given when it opened at the line's noted rate instead, until
    // module_link_complete_noted or com_set_baud sets one; 0 otherwise.
    int held_baud = 0;
    ComDevice opened;  // the device the last com_open opened (kept after closing)
    // The line's note could not be written and that was said (once each time the port opens).
    bool note_failure_said = false;
    int line_errors = 0;  // SERIAL_ERR_* bits counted by the last queue reading
    // Bytes taken from the line since the record was made (read or drained): tells a caller
    // whose wait a key may end whether the module is answering meanwhile.
    uint64_t received = 0;
    // Bytes handed to the line since the record was made (written to the driver): tells a
    // sender how far a send that ended early got.
    uint64_t written = 0;
    // Data frames written again after an earlier copy had left whole and was neither
    // acknowledged nor refused (SP_NAK), since the record was made: a module that was slow to
    // acknowledge may have taken both copies, and their data twice.
    uint64_t resent = 0;
    // The output fetch in progress, for a caller's cancel and on_retry to tell a request the
    // module has not taken from an answer on its way.
    FetchStage fetch = FetchStage::NONE;
    // The last data frame sent, when a cancel ended its acknowledge wait after it went out
    // whole; forgotten by the next frame and by proto_settle.
    FrameInFlight in_flight;

    // The outcome of the last call: NONE after a success; otherwise why it failed or came
    // short, and `error` says it in words fit for the user (an open names the port and the
    // device's reason: "COM3: /dev/ttyUSB0 is in use by another program").
    LinkError last = LinkError::NONE;
    std::string error;

    // Frame buffer, and module output fetched beyond what the caller's buffer took.
    std::array<uint8_t, SP_FRAME_MAX> frame{};
    std::vector<uint8_t> carry;
};

// The record a program starts with: its options, frame timing and initial settings, and the
// port system of this machine.
PortConfig port_config_make(const LinkSetup& setup);
