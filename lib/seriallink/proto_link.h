// The small and short protocol over the port API: sending frames until acknowledged,
// receiving the module's replies, and the requests built on them.
//
// Timing and attempts follow the program's options (PortConfig::timing, com_config.h);
// PortConfig::protocol chooses the frames of the requests (2 short, otherwise small). All
// frames go through PortConfig::frame. Like the port API, every call leaves its outcome in
// pc.last and pc.error: NO_ACK for a frame the module never acknowledged, TIMEOUT or CUT_OFF
// for a reply that did not come whole, BAD_CHECK for a damaged one, BAD_REPLY for one of
// another type or length, or the port's own error.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "seriallink/com_config.h"
#include "seriallink/proto_frame.h"

// Sends one frame: up to the program's number of attempts, each draining the input, writing
// the whole frame and waiting for SP_ACK (any other byte, or silence, fails the attempt;
// after another byte than SP_NAK the next attempt waits until the line has been quiet for
// 100 ms, at most an acknowledge wait; short frames pause 10 ms between attempts). True when
// acknowledged; false when every attempt failed (NO_ACK, or the port's error) or the data is too
// long for the frame (TOO_LONG). A data frame sent again that the module may have taken before
// counts in PortConfig::resent.
bool proto_small_send(PortConfig& pc, uint8_t type, std::span<const uint8_t> data);
bool proto_short_send(PortConfig& pc, uint8_t type, std::span<const uint8_t> data);

// Receives one frame of the module (no acknowledge is sent): type gets its type byte, n the
// number of data bytes its header announces and data the data (at most data.size() bytes), as
// far as they came. 1 for a good frame; 0 for a whole frame whose check is wrong (BAD_CHECK);
// -1 when no whole frame came within the program's header and data waits (TIMEOUT, CUT_OFF or
// the port's error), its type is not one of this protocol's (SP_DC1/SP_DC2 for small frames,
// SP_DC3/SP_DC4 for short ones: BAD_REPLY) or a short frame is longer than any frame
// (TOO_LONG: nothing behind its header is read).
int proto_small_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data);
int proto_short_receive(PortConfig& pc, uint8_t& type, uint16_t& n, std::span<uint8_t> data);

// After a cancel (PortConfig::cancel) ended the acknowledge wait of a frame that had gone
// out whole (PortConfig::in_flight): awaits that acknowledge for the rest of the wait, asking
// `abort` instead of cancel (true gives it up at once; empty: never). True when the module
// acknowledged the frame, which it has then taken; false when it did not in time, answered
// something else, nothing was in flight or abort said so (pc.last: CANCELLED, or the port's
// error when it failed meanwhile). Either way the frame is forgotten.
bool proto_settle(PortConfig& pc, const std::function<bool()>& abort);

// 'I': the free room in the module's input buffer (also in module_input_room; the bytes in
// its send buffer go to module_send_count); -1 on failure.
int proto_buffer_info(PortConfig& pc);

// 'P': the largest packet the module takes; -1 on failure.
int proto_protocol_info(PortConfig& pc);

// 'A' 'S' address (small frame): true when acknowledged.
bool proto_select_address(PortConfig& pc, int address);

// 'G' n (small frame): the module's one-byte value, or -1.
int proto_get_byte(PortConfig& pc, int n);

// Data for the module's command interpreter: a small SP_DC1 frame with the small protocol,
// a short SP_DC3 frame otherwise. True when acknowledged.
bool proto_send_data(PortConfig& pc, std::span<const uint8_t> data);

// 'S': copies the module's output into out and returns the number of bytes (0: the module
// had nothing), or -1: NO_ACK when the request was not taken, TIMEOUT when no reply came,
// BAD_CHECK when the replies were damaged, BAD_REPLY when the reply was not a data frame. A
// reply larger than out is kept, and the next call returns the rest without asking the
// module. A reply that came damaged, late or not at all is asked for again with 'R' (the
// module has handed its output to it once it acknowledged 'S'), up to the program's repeats;
// only where acknowledges are not read (PortConfig::read_acks) is a missing one asked for
// with 'S'.
long proto_fetch_output(PortConfig& pc, std::span<uint8_t> out);

// The longest module name proto_module_name gives.
constexpr size_t PROTO_NAME_MAX = 255;

// What proto_module_name found.
enum ModuleSeries : int { SERIES_UNKNOWN = 0, SERIES_OLDER = 1, SERIES_NEWEST = 2 };

// With the small protocol on: the module's name. SERIES_NEWEST ('G' 0 answered, the name
// from the answer to "#XIV0\n"), SERIES_OLDER (answer to ESC 'S' 'V'), SERIES_UNKNOWN: name
// then holds "unknown Module". Drops output fetched earlier and not yet taken. A question
// the caller ended (pc.cancel) is not followed by the older series' one.
int proto_module_name(PortConfig& pc, std::string& name);

// ---- The receivers' core, on any byte source (the fuzzers feed it from memory).

// A byte source: exactly n bytes within ticks (n), or 0.
struct FrameSource {
    virtual ~FrameSource() = default;
    virtual int read_block(uint8_t* buf, int n, int ticks) = 0;
};

// Reads one frame into frame (header, data, check); *length gets the frame's size so far.
// NONE for a good frame; TIMEOUT when no whole header came, BAD_REPLY when its type byte is
// not one of this protocol, CUT_OFF when the rest did not come, TOO_LONG for a short frame
// longer than the frame buffer (its rest is not read), BAD_CHECK.
LinkError proto_small_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                           int header_ticks, int data_ticks, size_t* length);
LinkError proto_short_read(FrameSource& src, std::span<uint8_t, SP_FRAME_MAX> frame,
                           int header_ticks, int data_ticks, size_t* length);

// Hands data to the caller's buffer and keeps the rest for the next fetch; returns the
// number handed over.
size_t proto_take_output(PortConfig& pc, std::span<const uint8_t> data, std::span<uint8_t> out);
