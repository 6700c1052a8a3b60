/*
 * Converts between BLG grey bitmaps and pictures of 1 or 4 bits. Decoding runs blg_parse first,
 * then picks decode_two_colours for a single plane without a mask and decode_indexed for the other
 * layouts; the picture lands in slot 1 of the list. blg_encode fills the planes in a block sized
 * for the largest case and writes the plane count last, because a redundant plane may be dropped.
 * File values grow with darkness while the palettes here run from black to white, so decoding
 * inverts them.
 */
#include "imaging/formats/blg_format.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/modbmp_file.h"
#include "imaging/formats/modbmp_mono.h"

namespace {

constexpr BgrTriple BLACK{0, 0, 0};
constexpr BgrTriple DARK_GREY{85, 85, 85};
constexpr BgrTriple LIGHT_GREY{170, 170, 170};
constexpr BgrTriple WHITE{255, 255, 255};
constexpr BgrTriple GREEN{0, 255, 0};

constexpr int BLG_MAX_SIDE = 0xFFFF;

bool bit_at(std::span<const uint8_t> plane, size_t row_bytes, int x, int y)
{
    // The leftmost pixel is the high bit: x = 10 is byte 1, mask 0x80 >> 2 = 0x20.
    return plane[size_t(y) * row_bytes + size_t(x / 8)] & (0x80 >> (x % 8));
}

void set_bit(uint8_t* plane, size_t row_bytes, int x, int y)
{
    // Bits are only added, so the plane must start out zeroed.
    plane[size_t(y) * row_bytes + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
}

// Two colours, no mask: a 1-bit picture black, white whose rows are the complement of the file
// rows (the whole row bytes, so the bits past the width are 1).
ImgStatus decode_two_colours(const BlgBitmap& blg, DibImage& dib)
{
    if (ImgStatus s = dib_alloc(dib, blg.width, blg.height, 1, 2); !s)
        return s;
    dib_set_palette_entry(dib, 0, BLACK);
    dib_set_palette_entry(dib, 1, WHITE);
    const auto plane = blg.plane(0);
    for (int y = 0; y < blg.height; ++y) {
        uint8_t* dst = dib.row(y);
        const uint8_t* src = plane.data() + size_t(y) * blg.row_bytes;
        // A set file bit is black and black is entry 0: 0xF0 becomes 0x0F, four black pixels, then
        // four white.
        for (size_t i = 0; i < blg.row_bytes; ++i)
            dst[i] = uint8_t(~src[i]);
    }
    return {};
}

ImgStatus decode_indexed(const BlgBitmap& blg, DibImage& dib)
{
    const int levels = blg.data_planes() == 1 ? 2 : 4;
    // Green takes the last entry, so a transparent pixel is index 2 with two levels and 4 with
    // four.
    const int colours = levels + blg.mask;
    if (ImgStatus s = dib_alloc(dib, blg.width, blg.height, 4, uint32_t(colours)); !s)
        return s;
    uint32_t entry = 0;
    dib_set_palette_entry(dib, entry++, BLACK);
    if (levels == 4) {
        dib_set_palette_entry(dib, entry++, DARK_GREY);
        dib_set_palette_entry(dib, entry++, LIGHT_GREY);
    }
    dib_set_palette_entry(dib, entry++, WHITE);
    if (blg.mask)
        dib_set_palette_entry(dib, entry++, GREEN);

    const auto mask = blg.mask ? blg.plane(0) : std::span<const uint8_t>();
    // The mask flag doubles as the index of the first data plane: 0 without a mask, 1 behind it.
    const auto plane1 = blg.plane(blg.mask);
    const auto plane2 = levels == 4 ? blg.plane(blg.mask + 1) : std::span<const uint8_t>();
    for (int y = 0; y < blg.height; ++y) {
        for (int x = 0; x < blg.width; ++x) {
            uint32_t index;
            if (blg.mask && !bit_at(mask, blg.row_bytes, x, y)) {
                index = uint32_t(colours - 1);
            } else {
                uint32_t v = bit_at(plane1, blg.row_bytes, x, y) ? 1 : 0;
                if (levels == 4 && bit_at(plane2, blg.row_bytes, x, y))
                    v += 2;
                // The XOR reverses the order: for four levels v = 3, 2, 1, 0 becomes entry 0, 1,
                // 2, 3.
                index = levels == 2 ? (v ^ 1) : (v ^ 3);
            }
            dib_put_index(dib, x, y, index);
        }
    }
    return {};
}

}  // namespace

ImgStatus blg_parse(std::span<const uint8_t> file, BlgBitmap& out)
{
    out = BlgBitmap{};
    if (file.size() < BLG_HEADER_SIZE)
        return ImgError::NOT_FORMAT;
    BlgBitmap blg;
    blg.planes = file[2];
    blg.mask = file[3];
    blg.width = get_le16(file.data() + 4);
    blg.height = get_le16(file.data() + 6);
    if (blg.mask > 1)
        return ImgError::NOT_FORMAT;
    // planes includes the mask, so a count of 1 with the mask flag set leaves no data plane and is
    // refused.
    if (blg.data_planes() != 1 && blg.data_planes() != 2)
        return ImgError::NOT_FORMAT;
    if (blg.width == 0 || blg.height == 0)
        return ImgError::HEADER;
    blg.row_bytes = modbmp_row_bytes(blg.width);
    blg.plane_size = size_t(blg.height) * blg.row_bytes;
    const size_t data_size = size_t(blg.planes) * blg.plane_size;
    // For 10 x 4 pixels and three planes: 2 bytes a row, 8 a plane, 8 + 24 = 32 in all. The exact
    // match lets plane() slice data without a test of its own.
    if (file.size() != BLG_HEADER_SIZE + data_size)
        return modbmp_size_mismatch(file.size(), BLG_HEADER_SIZE + data_size);
    blg.data = file.subspan(BLG_HEADER_SIZE, data_size);
    out = blg;
    return {};
}

ImgStatus blg_decode(std::span<const uint8_t> file, ImageList& list)
{
    DibImage& dib = list.images[1];
    dib_free(dib);
    BlgBitmap blg;
    if (ImgStatus s = blg_parse(file, blg); !s)
        return s;
    ImgStatus made = blg.data_planes() == 1 && !blg.mask ? decode_two_colours(blg, dib)
                                                         : decode_indexed(blg, dib);
    // A picture that failed midway is released, so slot 1 ends up empty; first, count and key
    // change only on success.
    if (!made) {
        dib_free(dib);
        return made;
    }
    list.first = 1;
    list.count = 1;
    if (blg.mask) {
        list.transparent = 1;
        list.key = GREEN;
    }
    return {};
}

ImgStatus blg_read(ImageList& list, const std::string& path)
{
    dib_free(list.images[1]);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return blg_decode(file, list);
}

ImgStatus blg_encode(const DibImage& dib, EncodedBlock& block, const BgrTriple* key)
{
    modbmp_block_clear(block);
    if (dib.empty())
        return ImgError::NO_PICTURE;
    const int bpp = dib.bpp();
    if (bpp != 1 && bpp != 4)
        return ImgError::WRONG_PICTURE;
    const int width = dib.width();
    const int height = dib.height();
    if (width < 1 || height < 1 || width > BLG_MAX_SIDE || height > BLG_MAX_SIDE)
        return ImgError::WRONG_PICTURE;

    const int mask = key ? 1 : 0;
    const int data_planes = bpp == 1 ? 1 : 2;
    int planes = data_planes + mask;
    const size_t row_bytes = modbmp_row_bytes(width);
    const size_t plane_size = size_t(height) * row_bytes;
    if (ImgStatus s = modbmp_block_allocate(block, BLG_HEADER_SIZE + size_t(planes) * plane_size,
                                            BLG_HEADER_SIZE);
        !s)
        return s;
    block.row_bytes = int32_t(row_bytes);
    uint8_t* head = block.header();
    head[3] = uint8_t(mask);
    put_le16(head + 4, uint32_t(width));
    put_le16(head + 6, uint32_t(height));

    // Without a key, mask is 0 and mask_plane and plane1 are the same address. For 1 bit plane2
    // points just past the data and is not used.
    uint8_t* mask_plane = block.first_data();
    uint8_t* plane1 = mask_plane + size_t(mask) * plane_size;
    uint8_t* plane2 = plane1 + plane_size;

    if (bpp == 1 && !key) {
        modbmp_pack_rows(dib, false, plane1);
    } else {
        const uint32_t ink = uint32_t(modbmp_ink_index(dib));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t index = dib_get_index(dib, x, y);
                const BgrTriple c = dib_palette_entry(dib, index);
                // The comparison is by colour, not by index, so several table entries of the key's
                // colour all become transparent.
                if (key && c == *key)
                    continue;  // transparent: no bits at all
                if (key)
                    set_bit(mask_plane, row_bytes, x, y);
                if (bpp == 1) {
                    if (index == ink)
                        set_bit(plane1, row_bytes, x, y);
                    continue;
                }
                // The limits lie about midway between the greys 0, 85, 170 and 255. A colour of
                // 100, 120, 140 averages 120, is dark grey and sets plane 2 alone. White sets no
                // data bit, so with a key just its mask bit tells it from a transparent pixel.
                const int g = (int(c.r) + int(c.g) + int(c.b)) / 3;
                if (g < 42) {
                    set_bit(plane1, row_bytes, x, y);
                    set_bit(plane2, row_bytes, x, y);
                } else if (g < 128) {
                    set_bit(plane2, row_bytes, x, y);
                } else if (g < 212) {
                    set_bit(plane1, row_bytes, x, y);
                }
            }
        }
        // Equal planes mean v is 0 or 3 throughout, which one plane can hold and decoding reads as
        // two levels. Plane 2 lies last, so cutting the tail removes it: 10 x 4 shrinks from 32 to
        // 24 bytes, and length must follow.
        if (mask && data_planes == 2 && std::equal(plane1, plane1 + plane_size, plane2)) {
            --planes;
            block.data.resize(block.data.size() - plane_size);
            block.length = int32_t(block.data.size());
        }
    }
    block.header()[2] = uint8_t(planes);
    return {};
}

ImgStatus blg_write(const DibImage& dib, const std::string& path, const BgrTriple* key)
{
    EncodedBlock block;
    // A failed encoding returns before the path is touched.
    if (ImgStatus s = blg_encode(dib, block, key); !s)
        return s;
    return modbmp_write_file(path, block.bytes());
}
