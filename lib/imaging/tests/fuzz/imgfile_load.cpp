// Feeds arbitrary bytes to the picture loader under every extension it knows: the first byte
// picks the extension (and the BLH mirror flag), the rest is the file.
#include <cstdlib>
#include <string>

#include "imaging/imgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const NAMES[] = {"f.bmp", "f.bh7", "f.blh", "f.blv",
                                        "f.jpg", "f.tga", "f.png", "f.gif"};
    if (size < 1)
        return 0;
    const uint8_t pick = data[0];
    const std::span<const uint8_t> file(data + 1, size - 1);
    const std::string name = NAMES[pick % 8];
    // Keep announced picture sizes small so that each input stays quick.
    if (name == "f.gif") {
        if (file.size() >= 10 &&
            uint32_t(get_le16(file.data() + 6)) * get_le16(file.data() + 8) > (1u << 16))
            return 0;
        for (size_t i = 13; i + 9 <= file.size(); ++i)
            if (file[i] == ',' &&
                uint32_t(get_le16(file.data() + i + 5)) * get_le16(file.data() + i + 7) >
                    (1u << 16))
                return 0;
    }
    if (name == "f.tga" && file.size() >= 16 &&
        uint32_t(get_le16(file.data() + 12)) * get_le16(file.data() + 14) > (1u << 18))
        return 0;
    if (name == "f.bmp" && file.size() >= 26 &&
        int64_t(int32_t(get_le32(file.data() + 18))) *
                int64_t(int32_t(get_le32(file.data() + 22))) >
            (int64_t(1) << 22))
        return 0;
    static ImageList list;
    ImgfileReadOptions options;
    options.gamma = pick & 0x10;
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
