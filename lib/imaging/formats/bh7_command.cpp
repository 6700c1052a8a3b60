#include "imaging/formats/bh7_command.h"

#include "imaging/formats/bh7_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/modbmp_mono.h"

namespace {

// The bitmap as a picture of the given depth, or an empty one. The reader keeps these depths,
// so a file of another depth is refused by its header before its picture is made.
bool decode_depth(std::span<const uint8_t> bmp, int bpp, DibImage& dib)
{
    BmpHeader header;
    (void)bmp_probe(bmp, header);
    if (header.bpp != bpp)
        return false;
    if (!bmp_decode(bmp, dib, BmpReadOptions{}, nullptr))
        return false;
    return dib.bpp() == bpp;
}

int brightness(BgrTriple c)
{
    return int(c.r) + int(c.g) + int(c.b);
}

}  // namespace

int bmp_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp)
{
    modbmp_block_clear(block);
    DibImage dib;
    if (!decode_depth(bmp, 1, dib))
        return 0;
    if (!bh7_begin_record(block, dib.width(), dib.height(), 1, {}))
        return 0;
    const int ink =
        brightness(dib_palette_entry(dib, 0)) <= brightness(dib_palette_entry(dib, 1)) ? 0 : 1;
    modbmp_pack_rows_ink(dib, ink, false, block.first_data());
    return dib.height();
}

int bmp4_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp)
{
    modbmp_block_clear(block);
    DibImage dib;
    if (!decode_depth(bmp, 4, dib))
        return 0;
    return bh7_encode(dib, block) ? dib.height() : 0;
}

int bmp8_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp)
{
    modbmp_block_clear(block);
    DibImage dib;
    if (!decode_depth(bmp, 8, dib))
        return 0;
    if (dib.colours > 16)
        return bh7_encode(dib, block) ? dib.height() : 0;
    const int width = dib.width();
    const int height = dib.height();
    if (!bh7_begin_record(block, width, height, 4, bh7_palette_rgb(dib, dib.colours)))
        return 0;
    const size_t row_bytes = size_t(block.row_bytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = dib.row(y);
        uint8_t* dst = block.first_data() + size_t(y) * row_bytes;
        for (int x = 0; x < width; ++x)
            dst[x / 2] |= uint8_t((src[x] & 0x0F) << (x % 2 ? 0 : 4));
    }
    return height;
}
