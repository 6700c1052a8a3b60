// Feeds arbitrary bytes to the instrument block reader, both ways: a refused block leaves the
// list empty, an accepted one holds frames that can be read.
#include <cstdlib>

#include "imaging/formats/i16_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool composite : {false, true}) {
        ImageList list;
        if (!i16_decode(list, std::span<const uint8_t>(data, size), composite)) {
            if (list.count != 0)
                std::abort();
            continue;
        }
        for (int s = list.first; s < list.first + list.count; ++s)
            if (!list.images[size_t(s)].empty())
                (void)dib_pixel(list.images[size_t(s)], list.images[size_t(s)].width() - 1, 0);
    }
    return 0;
}
