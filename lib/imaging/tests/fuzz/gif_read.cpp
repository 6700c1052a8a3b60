// Feeds arbitrary bytes to the GIF reader; what it accepts must be a sound list.
#include <cstdlib>

#include "imaging/gif_decode.h"
#include "imaging/gif_load.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep the logical screen and the images small so that each input stays quick (a few
    // bytes can announce pictures of many megabytes, which the reader takes).
    if (size >= 10 && uint32_t(get_le16(data + 6)) * get_le16(data + 8) > (1u << 16))
        return 0;
    for (size_t i = 13; i + 9 <= size; ++i)
        if (data[i] == ',' &&
            uint32_t(get_le16(data + i + 5)) * get_le16(data + i + 7) > (1u << 16))
            return 0;
    static ImageList list;
    if (!gif_load_bytes(list, std::span<const uint8_t>(data, size))) {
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
