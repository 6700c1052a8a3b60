// Feeds arbitrary bytes to the GIF reader; what it accepts must be a sound list.
#include <cstdlib>

#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/gif_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A small size limit and a small list keep each input quick (a few bytes can announce
    // pictures of many megabytes, and an animation holds a canvas per frame); the files beyond
    // them are refused by the reader, which is searched too.
    GifReadOptions options;
    options.limits.max_pixels = 1u << 12;
    options.limits.list.max_dots = 1u << 18;
    options.limits.list.max_bytes = 1u << 20;
    static ImageList list;
    if (!gif_load_bytes(list, std::span<const uint8_t>(data, size), options)) {
        if (list.count != 0)
            std::abort();
        return 0;
    }
    if (list.count > 255)
        std::abort();
    for (int i = 1; i <= list.count; ++i) {
        const DibImage& d = list.images[size_t(i)];
        if (d.empty())
            std::abort();
        (void)dib_pixel(d, d.width() - 1, d.height() - 1);
    }
    return 0;
}
