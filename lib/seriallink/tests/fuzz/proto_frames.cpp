// Feeds arbitrary bytes from a module to the frame receivers (small and short), hands every
// good frame to a small caller buffer as a fetch does, and decodes identification replies.
// What must always hold: no read past the input or the frame buffer, a good frame checks
// out again, the caller's buffer never receives more than it holds, and nothing is lost
// between the buffer and the carried rest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "seriallink/identify.h"
#include "seriallink/proto_link.h"

namespace {

struct MemorySource : FrameSource {
    std::span<const uint8_t> bytes;
    size_t at = 0;
    int read_block(uint8_t* buf, int n, int) override
    {
        if (n < 0 || at + size_t(n) > bytes.size())
            return 0;
        std::memcpy(buf, bytes.data() + at, size_t(n));
        at += size_t(n);
        return n;
    }
};

void run(std::span<const uint8_t> input, bool short_frames)
{
    PortConfig pc;
    MemorySource src;
    src.bytes = input;
    size_t delivered = 0, total = 0;
    while (src.at < input.size()) {
        size_t length = 0;
        LinkError r = short_frames ? proto_short_read(src, pc.frame, 0, 0, &length)
                                   : proto_small_read(src, pc.frame, 0, 0, &length);
        if (length > pc.frame.size())
            std::abort();
        if (r == LinkError::TIMEOUT || r == LinkError::CUT_OFF)
            break;
        if (r != LinkError::NONE)
            continue;
        std::span<const uint8_t> frame(pc.frame.data(), length);
        if (short_frames ? !short_frame_check(frame) : !small_frame_check(frame))
            std::abort();
        size_t header = short_frames ? SP_SHORT_HEADER : SP_SMALL_HEADER;
        size_t check = short_frames ? 2 : 1;
        uint8_t out[7];
        size_t got = proto_take_output(pc, frame.subspan(header, length - header - check), out);
        if (got > sizeof out)
            std::abort();
        delivered += got;
        total += length - header - check;
    }
    if (delivered + pc.carry.size() != total)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> input(data, size);
    run(input, false);
    run(input, true);
    ModuleIdent id;
    bool known = identify_decode(input.first(std::min<size_t>(size, ID_NEWEST + 1)), id);
    if (known != (size == ID_SHORT || size == ID_LONG || size == ID_NEWEST))
        std::abort();
    if (known && id.form != int(size))
        std::abort();
    return 0;
}
