/*
 * Turns a LinkFrame into its 28 wire bytes and back. Both directions build numbers by shifting
 * single bytes, so the result does not depend on the machine's byte order or struct padding. The
 * encoder's field order and the decoder's offsets must change together.
 */
#include "proglink/link_wire.h"

static void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

static void put32(std::vector<uint8_t>& out, uint32_t v)
{
    // Lowest byte first: 0x411B goes out as 1B 41 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

static uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

static uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void link_frame_encode(const LinkFrame& f, std::vector<uint8_t>& out)
{
    put16(out, LINK_FRAME_MAGIC);
    put16(out, f.kind);
    put32(out, f.seq);
    put32(out, f.msg);
    put32(out, f.wparam);
    put32(out, f.lparam);
    put32(out, f.sender);
    put32(out, uint32_t(f.result));
}

LinkDecode link_frame_decode(std::span<const uint8_t> in, LinkFrame& out)
{
    // Size is tested before the magic, so even wrong bytes give NEED_MORE until 28 have arrived.
    if (in.size() < LINK_FRAME_SIZE)
        return LinkDecode::NEED_MORE;
    const uint8_t* p = in.data();
    if (get16(p) != LINK_FRAME_MAGIC)
        return LinkDecode::BAD;
    LinkFrame f;
    f.kind = get16(p + 2);
    f.seq = get32(p + 4);
    f.msg = get32(p + 8);
    f.wparam = get32(p + 12);
    f.lparam = get32(p + 16);
    f.sender = get32(p + 20);
    f.result = int32_t(get32(p + 24));
    switch (f.kind) {
    case LINK_POST:
    case LINK_SEND:
    case LINK_REPLY: break;
    case LINK_CTRL:
        if (f.msg != LINK_CTRL_ACTIVATE && f.msg != LINK_CTRL_CLOSE)
            return LinkDecode::BAD;
        break;
    default: return LinkDecode::BAD;
    }
    // Copied only after all checks, so out keeps its old content on NEED_MORE and BAD.
    out = f;
    return LinkDecode::FRAME;
}
