// Feeds arbitrary bytes to the Targa reader; what it accepts must be a sound picture.
#include <cstdlib>

#include "imaging/codecs/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Run-length packets of a few bytes may fill pictures of many megabytes: a small size
    // limit keeps inputs quick, and the reader refuses what passes it.
    TgaReadOptions options;
    options.limits.max_pixels = 1u << 18;
    DibImage dib;
    int16_t transparent = 0;
    BgrTriple key;
    if (!tga_decode_bytes(std::span<const uint8_t>(data, size), dib, transparent, key, options)) {
        if (!dib.empty())
            std::abort();
        return 0;
    }
    DibImage copy;
    if (!dib_duplicate(dib, copy))
        std::abort();
    (void)dib_pixel(dib, dib.width() - 1, dib.height() - 1);
    return 0;
}
