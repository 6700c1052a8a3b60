/*
 * Converts 1-bit pictures to and from the packed bits of the monochrome module formats, and reads
 * their header. Saving goes from picture to rows, with ink as set bits, and then to bands where a
 * format wants them; loading runs the other way. The ink rule matters only when packing, because
 * unpacking simply turns set bits into index 1. The functions keep no state, and the caller
 * supplies the row and band buffers.
 */
#include "imaging/formats/modbmp_mono.h"

ImgStatus modbmp_mono_header(std::span<const uint8_t> file, MonoHeader& out)
{
    out = MonoHeader{};
    // The size test comes first so that the three bytes are not read past the end. A file of five
    // bytes starting with ESC 'U' 'L' still counts as long and ends as TRUNCATED below.
    const bool long_form =
        file.size() >= 3 && file[0] == MODBMP_ESC && file[1] == 'U' && file[2] == 'L';
    const size_t header_size = long_form ? MODBMP_LONG_HEADER : MODBMP_SHORT_HEADER;
    if (file.size() < header_size)
        return ImgError::TRUNCATED;
    MonoHeader h;
    h.long_form = long_form;
    h.header_size = header_size;
    if (long_form) {
        h.x = file[3];
        h.y = file[4];
        h.width = file[5];
        h.height = file[6];
    } else {
        h.width = file[0];
        h.height = file[1];
    }
    if (h.width == 0 || h.height == 0)
        return ImgError::HEADER;
    out = h;
    return {};
}

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x16 becomes 0x61, 0x94 and
// finally 0x68.
uint8_t modbmp_reverse_bits(uint8_t v)
{
    v = uint8_t((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = uint8_t((v & 0xCC) >> 2 | (v & 0x33) << 2);
    v = uint8_t((v & 0xAA) >> 1 | (v & 0x55) << 1);
    return v;
}

int modbmp_mono_fits(const DibImage& dib)
{
    if (dib.empty() || dib.bpp() != 1)
        return 0;
    return dib.width() >= 1 && dib.height() >= 1 && dib.width() <= MODBMP_MAX_SIDE &&
           dib.height() <= MODBMP_MAX_SIDE;
}

int modbmp_ink_index(const DibImage& dib)
{
    auto brightness = [&](uint32_t i) {
        const BgrTriple c = dib_palette_entry(dib, i);
        return int(c.r) + int(c.g) + int(c.b);
    };
    return brightness(0) < brightness(1) ? 0 : 1;
}

namespace {

// Mask of the bits of the last row byte that lie inside the picture (bit 7 leftmost).
uint8_t last_byte_mask(int width)
{
    // Width 9 uses one bit of its last byte, giving 0xFF << 7 cut to 0x80. Width 16 fills the byte
    // and needs its own case, since a shift by 8 would leave a mask of 0.
    const int used = width % 8;
    return used == 0 ? 0xFF : uint8_t(0xFF << (8 - used));
}

}  // namespace

void modbmp_pack_rows(const DibImage& dib, bool mirror, uint8_t* out)
{
    modbmp_pack_rows_ink(dib, modbmp_ink_index(dib), mirror, out);
}

void modbmp_pack_rows_ink(const DibImage& dib, int ink, bool mirror, uint8_t* out)
{
    const int width = dib.width();
    const int height = dib.height();
    const size_t row_bytes = modbmp_row_bytes(width);
    // XOR with 0xFF turns index 0 into set bits when index 0 is the ink.
    const uint8_t flip = ink == 0 ? 0xFF : 0x00;
    const uint8_t last_mask = last_byte_mask(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = dib.row(y);
        uint8_t* dst = out + size_t(y) * row_bytes;
        for (size_t i = 0; i < row_bytes; ++i) {
            uint8_t v = uint8_t(src[i] ^ flip);
            // The mask comes after the XOR, which may have set the padding bits, and before the
            // mirroring, because it assumes the leftmost pixel in bit 7.
            if (i + 1 == row_bytes)
                v &= last_mask;
            dst[i] = mirror ? modbmp_reverse_bits(v) : v;
        }
    }
}

ImgStatus modbmp_unpack_rows(const uint8_t* rows, int width, int height, bool mirror, DibImage& dib)
{
    if (ImgStatus s = dib_create(dib, width, height, 1, nullptr); !s)
        return s;
    const size_t row_bytes = modbmp_row_bytes(width);
    const uint8_t last_mask = last_byte_mask(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = rows + size_t(y) * row_bytes;
        uint8_t* dst = dib.row(y);
        for (size_t i = 0; i < row_bytes; ++i) {
            // The mirroring is undone before the mask is applied, the opposite order to packing.
            uint8_t v = mirror ? modbmp_reverse_bits(src[i]) : src[i];
            if (i + 1 == row_bytes)
                v &= last_mask;
            dst[i] = v;
        }
    }
    return {};
}

void modbmp_rows_to_bands(const uint8_t* rows, int width, int height, uint8_t* bands)
{
    const size_t row_bytes = modbmp_row_bytes(width);
    const int band_count = (height + 7) / 8;
    for (int b = 0; b < band_count; ++b) {
        uint8_t* band = bands + size_t(b) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t mask = uint8_t(0x80 >> (x % 8));
            uint8_t v = 0;
            // The second condition stops at the last row: with height 10, band 1 takes rows 8 and
            // 9 and its bits 2 to 7 stay 0.
            for (int k = 0; k < 8 && 8 * b + k < height; ++k)
                if (rows[size_t(8 * b + k) * row_bytes + size_t(x / 8)] & mask)
                    v |= uint8_t(1 << k);
            band[x] = v;
        }
    }
}

void modbmp_bands_to_rows(const uint8_t* bands, int width, int height, uint8_t* rows)
{
    const size_t row_bytes = modbmp_row_bytes(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* band = bands + size_t(y / 8) * size_t(width);
        const uint8_t bit = uint8_t(1 << (y % 8));
        uint8_t* row = rows + size_t(y) * row_bytes;
        // The loop below only sets bits, so the row must start at zero. Pixel x = 10, y = 10 comes
        // from band 1, bit 2, and goes to byte 1 of its row as 0x20.
        for (size_t i = 0; i < row_bytes; ++i)
            row[i] = 0;
        for (int x = 0; x < width; ++x)
            if (band[x] & bit)
                row[x / 8] |= uint8_t(0x80 >> (x % 8));
    }
}
