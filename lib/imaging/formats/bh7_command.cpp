/*
 * Turns a Windows bitmap in memory into a BH7 record, with one entry point per bitmap depth. Each
 * clears the block, decodes the bitmap through decode_depth and then either hands the picture to
 * bh7_encode or begins a record and fills the rows itself. Failures go through result, which
 * empties the block again, passes on the reason and gives the 0 that callers test.
 */
#include "imaging/formats/bh7_command.h"

#include <string>

#include "imaging/formats/bh7_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/formats/modbmp_mono.h"

namespace {

std::string bits(int n)
{
    return std::to_string(n) + (n == 1 ? " bit" : " bits");
}

// The bitmap as a picture of the given depth, or the reason why not. The reader keeps these
// depths, so a file of another depth is refused by its header before its picture is made.
ImgStatus decode_depth(std::span<const uint8_t> bmp, int bpp, DibImage& dib)
{
    BmpHeader header;
    (void)bmp_probe(bmp, header);
    if (header.bpp != bpp)
        return {ImgError::WRONG_PICTURE,
                "a picture of " + bits(header.bpp) + ", not of " + bits(bpp)};
    if (ImgStatus s = bmp_decode(bmp, dib, BmpReadOptions{}, nullptr); !s)
        return s;
    // The callers read the rows by this depth, so the decoded picture is tested too, not just the
    // header.
    if (dib.bpp() != bpp)
        return {ImgError::WRONG_PICTURE, "a picture of " + bits(dib.bpp())};
    return {};
}

// The height on success, else 0 with the reason in why (when given) and the block empty.
int result(EncodedBlock& block, const ImgStatus& s, int height, ImgStatus* why)
{
    if (s)
        return height;
    modbmp_block_clear(block);
    if (why)
        *why = s;
    return 0;
}

int brightness(BgrTriple c)
{
    return int(c.r) + int(c.g) + int(c.b);
}

}  // namespace

int bmp_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp, ImgStatus* why)
{
    modbmp_block_clear(block);
    DibImage dib;
    if (ImgStatus s = decode_depth(bmp, 1, dib); !s)
        return result(block, s, 0, why);
    if (ImgStatus s = bh7_begin_record(block, dib.width(), dib.height(), 1, {}); !s)
        return result(block, s, 0, why);
    const int ink =
        brightness(dib_palette_entry(dib, 0)) <= brightness(dib_palette_entry(dib, 1)) ? 0 : 1;
    // Must follow bh7_begin_record, which clears the block and lays out the rows filled here.
    modbmp_pack_rows_ink(dib, ink, false, block.first_data());
    return dib.height();
}

int bmp4_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp, ImgStatus* why)
{
    modbmp_block_clear(block);
    DibImage dib;
    ImgStatus s = decode_depth(bmp, 4, dib);
    if (s)
        s = bh7_encode(dib, block);
    return result(block, s, dib.height(), why);
}

int bmp8_to_bh7_command(EncodedBlock& block, std::span<const uint8_t> bmp, ImgStatus* why)
{
    modbmp_block_clear(block);
    DibImage dib;
    if (ImgStatus s = decode_depth(bmp, 8, dib); !s)
        return result(block, s, 0, why);
    if (dib.colours > 16)
        return result(block, bh7_encode(dib, block), dib.height(), why);
    const int width = dib.width();
    const int height = dib.height();
    // The palette bytes are a temporary that lives until this call returns, which is enough
    // because bh7_begin_record copies them into the block.
    if (ImgStatus s = bh7_begin_record(block, width, height, 4, bh7_palette_rgb(dib, dib.colours));
        !s)
        return result(block, s, 0, why);
    const size_t row_bytes = size_t(block.row_bytes);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = dib.row(y);
        uint8_t* dst = block.first_data() + size_t(y) * row_bytes;
        // Two pixels are ORed into a byte that bh7_begin_record left zeroed: indices 10 and 3 give
        // 0xA0, then 0xA3. The mask keeps a larger index out of the neighbour's half. With an odd
        // width the last low half stays 0.
        for (int x = 0; x < width; ++x)
            dst[x / 2] |= uint8_t((src[x] & 0x0F) << (x % 2 ? 0 : 4));
    }
    return height;
}
