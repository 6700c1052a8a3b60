// PortConfig: the one serial link a program holds, its settings, and how each program's build
// of the link and of the frame protocol behaves.
//
// A program makes its record once, e.g.
//     PortConfig link = port_config_for(LinkProgram::FILE_SENDER);
// sets what its options say (link.cts_limit = ..., link.block_size = ...), and passes it to
// every com_* and proto_* call. Tests make a fresh record for each case.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "seriallink/port_discovery.h"
#include "platform/serial_device.h"

// The programs whose builds of the link differ.
enum class LinkProgram {
    CONSOLE_TERMINAL,
    HARDCOPY,
    FILE_SENDER,
    ZOLT_COMPILER,
    ZOLT450_COMPILER,
    LOM_COMPILER,  // also the LOM450 compiler
    ZOLTTFT_COMPILER,
    SIMULATOR,
};

// How one program's build of the com_* layer behaves.
struct ComProfile {
    bool usb_programmer;        // port 5512 can be opened
    bool programmer_reconnect;  // a failed queue reading on the programmer reopens it
    bool always_handshake;      // opens with RTS/CTS whatever the handshake flag says
    int write_timeout_ms;       // per write, plus 1 ms per byte
    bool close_only_when_open;  // com_close waits and drains only when something is open
    int close_wait_ticks;       // > 0: tick_wait(n) before closing; 0: sleep 50 ms
    int set_baud_no_port;       // com_set_baud's result when nothing is open
    bool flush_only_when_open;  // com_flush_sleep does nothing without a port (result 0)
    bool drain_asks_once;       // com_drain reads only what the first reading reports
};

// Use PortConfig::cts_limit as the wait.
constexpr int PROTO_WAIT_CTS_LIMIT = -1;

// How one program's build of the frame layer times its waits (in ticks).
struct ProtoTiming {
    int ack_wait;          // for the acknowledge of a sent frame
    int small_header;      // small reply: type and length
    int small_data;        // small reply: data and sum
    int short_header;      // short reply: type and length
    int short_data;        // short reply: data and CRC
    int attempts;          // attempts per frame; 0 = PortConfig::retries
    int repeats;           // repeat requests after a bad reply; 0 = PortConfig::retries
    bool zero_on_timeout;  // receive gives 0 (not -1) on a time-out or a foreign type byte
};

// The largest short-protocol packet and the frame buffer that holds one.
constexpr int SP_SHORT_MAX = 2042;
constexpr int SP_FRAME_MAX = SP_SHORT_MAX + 5;

enum class LinkType { NONE, COM, PROGRAMMER };

enum PortProtocol : int { PROTOCOL_RAW = 0, PROTOCOL_SMALL = 1, PROTOCOL_SHORT = 2 };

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
    // false gives the exchange up (it fails). Empty: every attempt is made.
    std::function<bool(int attempt)> on_retry;

    ComProfile profile{};
    ProtoTiming timing{};
    PortSystem ports;  // where port numbers are looked up

    // The open link.
    LinkType link = LinkType::NONE;
    SerialDevice dev;
    int open_baud = 0;       // the rate com_open was given (for reopening the programmer)
    std::string last_error;  // why the last open failed (for the caller's message)

    // Frame buffer, and module output fetched beyond what the caller's buffer took.
    std::array<uint8_t, SP_FRAME_MAX> frame{};
    std::vector<uint8_t> carry;
};

// The record a program starts with: its build profile, frame timing and initial settings.
PortConfig port_config_for(LinkProgram program);

ComProfile com_profile_for(LinkProgram program);
ProtoTiming proto_timing_for(LinkProgram program);
