// The module's packet frames and their checks.
//
//   small frame:  type (SP_DC1 data / SP_DC2 command), n (1 byte), n data bytes,
//                 sum = (type + n + data) mod 256
//   short frame:  type (SP_DC3 data / SP_DC4 command), n (16 bits, low byte first), data,
//                 CRC-16/CCITT-FALSE over type, length and data, low byte first
//
// The module answers every frame the host sends with SP_ACK (or SP_NAK). Requests are the
// data of a command frame: 'I' buffer information, 'P' protocol information, 'S' the module's
// send buffer, 'R' repeat the last reply, 'A' 'S' address (RS-485 selection), 'G' n.
//
// Example: the buffer-information request is 12 01 49 5C small, 14 01 00 49 4B BB short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

constexpr uint8_t SP_DC1 = 0x11;  // small frame, data
constexpr uint8_t SP_DC2 = 0x12;  // small frame, command
constexpr uint8_t SP_DC3 = 0x13;  // short frame, data
constexpr uint8_t SP_DC4 = 0x14;  // short frame, command
constexpr uint8_t SP_ACK = 0x06;
constexpr uint8_t SP_NAK = 0x15;

constexpr uint8_t SP_REQ_BUFFER_INFO = 'I';
constexpr uint8_t SP_REQ_PROTOCOL_INFO = 'P';
constexpr uint8_t SP_REQ_SEND_BUFFER = 'S';
constexpr uint8_t SP_REQ_REPEAT = 'R';
constexpr uint8_t SP_REQ_SELECT = 'A';  // followed by 'S' and the address
constexpr uint8_t SP_REQ_GET = 'G';     // followed by the value's number

constexpr int SP_SMALL_MAX = 255;  // data bytes of a small frame
constexpr int SP_SMALL_HEADER = 2;
constexpr int SP_SHORT_HEADER = 3;

// The display command that switches the module between raw bytes and frames: ESC '&', the
// 9-character guard word and the protocol byte (0 raw, 1 small protocol); 12 bytes.
constexpr char SP_SWITCH_GUARD[] = "ZoLtPrOtO";
std::vector<uint8_t> proto_switch_command(int protocol);

// The ZoltTFT66-R answers ESC 'S' 'V' with ESC 'V' and its version text; firmware 1.0
// cannot switch its protocol off. True when the answer (more than 22 bytes) says so, or
// carries no version at all.
bool proto_version_blocks_switch(std::span<const uint8_t> version_reply);

// A frame as a record: its type and data (n is data.size()).
struct SmallFrame {
    uint8_t type = SP_DC1;
    std::vector<uint8_t> data;  // at most SP_SMALL_MAX bytes
};

// Short frames carry CRC-16/CCITT-FALSE (seriallink/crc16.h, start CRC16_CCITT_START).

// Builds a frame into out: the frame's length, or 0 when the data is too long for the frame
// or out is too small (a short frame of SP_SHORT_MAX bytes takes SP_FRAME_MAX, com_config.h).
size_t small_frame_build(uint8_t type, std::span<const uint8_t> data, std::span<uint8_t> out);
size_t short_frame_build(uint8_t type, std::span<const uint8_t> data, std::span<uint8_t> out);

// A small frame as a new byte vector (empty when the data is too long).
std::vector<uint8_t> small_frame_bytes(const SmallFrame& frame);

// Whether the frame in bytes (header, data and check, exactly) checks out.
bool small_frame_check(std::span<const uint8_t> frame);
bool short_frame_check(std::span<const uint8_t> frame);
