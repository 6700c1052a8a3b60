// Fuzz target for the PNG reader: any bytes must give a picture or a clean failure. A picture
// that was read is written again and must read back with the same pixels. Each input is also
// tried with every chunk's CRC made right, so that changed bytes reach the decoder instead of
// stopping at the CRC check.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "imaging/codecs/png_format.h"
#include "imaging/codecs/png_read.h"
#include "imaging/codecs/png_write.h"

namespace {

std::vector<uint8_t> with_good_crcs(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> out(data, data + size);
    size_t pos = 8;
    while (pos + 12 <= out.size()) {
        uint64_t n = png_get_u32(out.data() + pos);
        if (n > out.size() - pos - 12)
            break;
        uint32_t type = png_get_u32(out.data() + pos + 4);
        png_put_u32(out.data() + pos + 8 + n,
                    png_chunk_crc(type, {out.data() + pos + 8, size_t(n)}));
        pos += 12 + size_t(n);
    }
    return out;
}

// The picture size the reader takes: that of the first IHDR chunk, which may come behind
// other chunks. 0 when there is none.
uint64_t claimed_pixels(const uint8_t* data, size_t size)
{
    size_t pos = 8;
    while (pos + 12 <= size) {
        uint64_t n = png_get_u32(data + pos);
        if (n > size - pos - 12)
            break;
        if (png_get_u32(data + pos + 4) == PNG_IHDR && n >= 8)
            return uint64_t(png_get_u32(data + pos + 8)) * png_get_u32(data + pos + 12);
        pos += 12 + size_t(n);
    }
    return 0;
}

void read_and_write_again(std::span<const uint8_t> file, uint8_t tail)
{
    PngReadOptions options;
    options.alpha_threshold = (tail & 3) == 0   ? 0
                              : (tail & 3) == 1 ? 128
                              : (tail & 3) == 2 ? 255
                                                : 1;
    options.gamma = (tail >> 2) & 1;
    const int rules = (tail >> 3) % 3;
    options.palette1_as_4bit = rules != 0;
    options.full_tables = rules == 2;
    options.key_search = rules != 0 ? KeySearch::FromBlack : KeySearch::Standard;
    DibImage dib;
    int16_t transparent = 0;
    BgrTriple key{};
    if (!png_decode(file, dib, transparent, key, options))
        return;

    std::vector<uint8_t> again;
    if (!png_encode(dib, transparent ? &key : nullptr, tail & 16, again))
        std::abort();
    DibImage back;
    int16_t t2 = 0;
    BgrTriple k2{};
    if (!png_decode(again, back, t2, k2))
        std::abort();
    if (back.width() != dib.width() || back.height() != dib.height())
        std::abort();
    // Every pixel reads back in its colour; pixels of the key colour read back transparent,
    // in the key colour the second reading chose.
    if (transparent && !t2)
        std::abort();
    for (int32_t y = 0; y < dib.height(); ++y)
        for (int32_t x = 0; x < dib.width(); ++x) {
            ColorRef was = dib_pixel(dib, x, y), now = dib_pixel(back, x, y);
            bool keyed = transparent && was == colorref_of(key);
            if (now != (keyed ? colorref_of(k2) : was))
                std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Huge pictures are legal but only slow the search down.
    if (claimed_pixels(data, size) > (uint64_t(1) << 22))
        return 0;
    // The settings come from the last byte, so the corpus reaches every combination.
    uint8_t tail = size > 0 ? data[size - 1] : 0;
    read_and_write_again({data, size}, tail);
    std::vector<uint8_t> mended = with_good_crcs(data, size);
    read_and_write_again(mended, tail);
    return 0;
}
