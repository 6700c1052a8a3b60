// Feeds untrusted bytes to the link's frame decoder and record parser the way a receiver
// does: frame after frame until the bytes run out or are refused. Every frame decoded must
// encode back to the very bytes it came from.
#include "proglink/link_registry.h"
#include "proglink/link_wire.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::span<const uint8_t> in(data, size);
    LinkFrame f;
    while (link_frame_decode(in, f) == LinkDecode::FRAME) {
        std::vector<uint8_t> again;
        link_frame_encode(f, again);
        if (again.size() != LINK_FRAME_SIZE ||
            std::memcmp(again.data(), in.data(), LINK_FRAME_SIZE) != 0)
            std::abort();
        in = in.subspan(LINK_FRAME_SIZE);
    }
    LinkEndpoint ep;
    link_info_parse(std::string_view(reinterpret_cast<const char*>(data), size), ep);
    return 0;
}
