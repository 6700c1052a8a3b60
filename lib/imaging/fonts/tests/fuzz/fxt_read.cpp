// Feeds arbitrary text to the font-text reader; an accepted font must write back.
#include <cstdlib>

#include "imaging/fonts/font_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ImageList list;
    if (!fxt_read_bytes(list, std::span<const uint8_t>(data, size), "fuzz.fxt")) {
        if (list.count != 0)
            std::abort();
        return 0;
    }
    if (fxt_text(list).empty())
        std::abort();
    return 0;
}
