// Untrusted link traffic as a text receiver sees it: the bytes are cut into frames, each
// frame becomes a message from one of two senders and goes through the text assembler
// (small limit, so cutting and refusing are reached) and the byte unpacking.
#include "proglink/link_wire.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "applink/pipe_text.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PipeTextAssembler assembler(16);
    std::span<const uint8_t> in(data, size);
    LinkFrame f;
    while (link_frame_decode(in, f) == LinkDecode::FRAME) {
        in = in.subspan(LINK_FRAME_SIZE);
        LinkMessage m;
        m.kind = LinkKind(f.kind);
        m.conn = f.seq & 1;
        m.sender = f.sender;
        m.msg = f.msg;
        m.wparam = f.wparam;
        m.lparam = f.lparam;
        PipeText out;
        PipeFeed fed = pipe_text_feed(assembler, m, out);
        if (fed == PipeFeed::TEXT && out.text.size() > 16)
            __builtin_trap();
        if (fed == PipeFeed::TEXT && out.code == PIPE_TEXT_NAME && !pipe_bare_name(out.text))
            __builtin_trap();
        PipeUnpacked bytes;
        pipe_unpack_bytes(bytes, f.msg, f.wparam, f.lparam);
        pipe_bytes_to_int(bytes, f.msg);
    }
    return 0;
}
