// Feeds arbitrary bytes to the picture loader under every extension it knows: the first byte
// picks the extension (and the BLH mirror flag), the rest is the file.
#include <cstdlib>
#include <string>

#include "imaging/formats/imgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const NAMES[] = {"f.bmp", "f.bh7", "f.blh", "f.blv",
                                        "f.jpg", "f.tga", "f.png", "f.gif"};
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    const std::string name = NAMES[pick % 8];
    static ImageList list;
    ImgfileReadOptions options;
    options.gamma = pick & 0x10;
    // A small size limit and a small list keep each input quick; the readers refuse what
    // passes them.
    options.limits.max_pixels = 1u << 18;
    options.limits.list.max_dots = 1u << 22;
    options.limits.list.max_bytes = 1u << 24;
    const ImgStatus s = imgfile_load_bytes(list, file, name, (pick >> 3) & 1, options);
    if (!s) {
        if (list.count != 0 || s.message().empty())
            std::abort();
        return 0;
    }
    if (list.count < 1 || list.first != 1)
        std::abort();
    for (int i = 1; i <= list.count; ++i)
        if (list.images[size_t(i)].empty())
            std::abort();
    return 0;
}
