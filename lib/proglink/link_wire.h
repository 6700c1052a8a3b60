// The frames that travel between two programs over a link connection.
//
// A frame has a fixed size of LINK_FRAME_SIZE bytes, all fields little-endian:
//   u16 magic 'L','K' | u16 kind | u32 seq | u32 msg | u32 wparam | u32 lparam
//   | u32 sender | i32 result
// Frames arrive from other processes and are untrusted: the decoder checks the magic, the
// kind and the control codes and reports anything else as bad, after which the connection is
// dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum LinkKind : uint16_t {
    LINK_POST = 1,   // fire and forget
    LINK_SEND = 2,   // request; the receiver answers with a REPLY of the same seq
    LINK_REPLY = 3,  // answer to a SEND
    LINK_CTRL = 4,   // control request (msg is a LinkCtrl)
};

enum LinkCtrl : uint32_t {
    LINK_CTRL_ACTIVATE = 1,  // bring the window to the front
    LINK_CTRL_CLOSE = 2,     // close the window as its user would
};

struct LinkFrame {
    uint16_t kind = LINK_POST;
    uint32_t seq = 0;
    uint32_t msg = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    uint32_t sender = 0;  // the sending endpoint's handle, 0 when it has none
    int32_t result = 0;   // REPLY only
};

constexpr size_t LINK_FRAME_SIZE = 28;
constexpr uint16_t LINK_FRAME_MAGIC = 0x4B4C;  // "LK"

// Appends the frame's bytes to out.
void link_frame_encode(const LinkFrame& frame, std::vector<uint8_t>& out);

enum class LinkDecode { FRAME, NEED_MORE, BAD };

// Decodes the frame at the start of in. FRAME: out is filled and LINK_FRAME_SIZE bytes are
// used; NEED_MORE: in holds less than a frame; BAD: the bytes are not a frame.
LinkDecode link_frame_decode(std::span<const uint8_t> in, LinkFrame& out);
