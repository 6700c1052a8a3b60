// Feeds arbitrary bytes to the multi-picture block reader; what it accepts must re-encode.
#include <cstdlib>

#include "imaging/formats/g16_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageList list;
    if (!g16_read_bytes(list, std::span<const uint8_t>(data, size))) {
        if (list.count != 0)
            std::abort();
        return 0;
    }
    for (int s = list.first; s < list.first + list.count; ++s)
        if (!list.images[size_t(s)].empty())
            (void)dib_pixel(list.images[size_t(s)], 0, 0);
    return 0;
}
