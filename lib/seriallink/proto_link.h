// The small and short protocol over the link: sending frames until acknowledged, receiving
// the module's replies, and the requests built on them.
//
// Timing and attempts follow the program's build (PortConfig::timing, com_config.h);
// PortConfig::protocol chooses the frames of the requests (2 short, otherwise small).
// All frames go through PortConfig::frame.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "seriallink/com_config.h"
#include "seriallink/proto_frame.h"

// Sends one frame: up to the build's number of attempts, each draining the input, writing
// the whole frame and waiting for SP_ACK (any other byte, or silence, fails the attempt;
// short frames pause 10 ms between attempts). 1 when acknowledged, 0 when every attempt
// failed (also for data too long for the frame, or no attempts at all).
int proto_small_send(PortConfig& pc, int type, int n, const uint8_t* data);
int proto_short_send(PortConfig& pc, int type, int n, const uint8_t* data);

// Receives one reply frame. 1 good; 0 bad check; -1 time-out or a type byte that is not a
// frame of this protocol (0 in the builds that say so). type and n receive the header; at
// most data.size() data bytes are copied (n may be larger).
int proto_small_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data);
int proto_short_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data);

// 'I': the free room in the module's input buffer (also in module_input_room; the bytes in
// its send buffer go to module_send_count); -1 on failure.
int proto_buffer_info(PortConfig& pc);

// 'P': the largest packet the module takes; -1 on failure.
int proto_protocol_info(PortConfig& pc);

// 'A' 'S' address (small frame): 1 when acknowledged.
int proto_select_address(PortConfig& pc, int address);

// 'G' n (small frame): the module's one-byte value, or -1.
int proto_get_byte(PortConfig& pc, int n);

// Data for the module's command interpreter: a small SP_DC1 frame with the small protocol,
// a short SP_DC3 frame otherwise.
int proto_send_data(PortConfig& pc, int n, const uint8_t* data);

enum class FetchStatus {
    OK,          // the result is the number of bytes (0: the module had nothing)
    NOT_SENT,    // the request was not acknowledged (result -2)
    TIMEOUT,     // no reply came (result -1)
    BAD_CHECK,   // the replies were damaged (result 0)
    WRONG_TYPE,  // a good reply that was not a data frame (result 0, no bytes)
};

// 'S': copies the module's output into out and returns the number of bytes. A reply larger
// than out is kept, and the next call returns the rest without asking the module. A damaged
// reply is asked for again with 'R', one that did not come with 'S', up to the build's
// repeats. Failures: see FetchStatus (status may be null).
int proto_fetch_output(PortConfig& pc, std::span<uint8_t> out, FetchStatus* status = nullptr);

// The longest module name proto_module_name gives.
constexpr size_t PROTO_NAME_MAX = 255;

// With the small protocol on: the module's name. 2 newest series ('G' 0 answered, name from
// the answer to "#XIV0\n"), 1 older series (answer to ESC 'S' 'V'), 0 unknown; name then
// holds "unknown Module". Drops output fetched earlier and not yet taken.
int proto_module_name(PortConfig& pc, std::string& name);

// ---- The receivers' core, on any byte source (the fuzzers feed it from memory).

// A byte source with com_read_block's contract: exactly n bytes within ticks (n), or 0.
struct FrameSource {
    virtual ~FrameSource() = default;
    virtual int read_block(uint8_t* buf, int n, int ticks) = 0;
};

enum class FrameResult {
    GOOD,
    BAD_CHECK,
    NO_HEADER,  // nothing (or not a whole header) came
    BAD_TYPE,   // the first byte is not a frame type of this protocol
    CUT_OFF,    // the header came but the rest did not
    TOO_LONG,   // a short frame longer than the frame buffer (its rest is not read)
};

// Reads one frame into frame (header, data, check); *length gets the frame's size so far.
FrameResult proto_small_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                             int header_ticks, int data_ticks, size_t* length);
FrameResult proto_short_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                             int header_ticks, int data_ticks, size_t* length);

// Hands n data bytes to the caller's buffer and keeps the rest for the next fetch; returns
// the number handed over.
int proto_take_output(PortConfig& pc, std::span<const uint8_t> data, std::span<uint8_t> out);
