// BMP files made field by field for the tests of the BMP reader and its header probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/picture/byteio.h"

// A BMP file: info header (bi_size bytes), table or masks, pixel bytes; bfOffBits set to the
// pixels' position plus `gap` filler bytes in between.
inline std::vector<uint8_t> bmp_file(int32_t w, int32_t h, int bpp, uint32_t compression,
                                     const std::vector<uint8_t>& table,
                                     const std::vector<uint8_t>& pixels, uint32_t clr_used = 0,
                                     uint32_t bi_size = 40, std::size_t gap = 0)
{
    std::vector<uint8_t> f(14 + bi_size, 0);
    f[0] = 'B';
    f[1] = 'M';
    uint8_t* i = f.data() + 14;
    put_le32(i, bi_size);
    put_le32(i + 4, uint32_t(w));
    put_le32(i + 8, uint32_t(h));
    put_le16(i + 12, 1);
    put_le16(i + 14, uint32_t(bpp));
    put_le32(i + 16, compression);
    put_le32(i + 32, clr_used);
    f.insert(f.end(), table.begin(), table.end());
    put_le32(f.data() + 10, uint32_t(f.size() + gap));
    f.insert(f.end(), gap, 0xAA);
    f.insert(f.end(), pixels.begin(), pixels.end());
    put_le32(f.data() + 2, uint32_t(f.size()));
    return f;
}
