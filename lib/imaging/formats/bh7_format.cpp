/*
 * Converts between pictures and BH7 records, in memory and as files. bh7_decode first calls
 * bh7_parse, which checks a record and returns views into it, then copies palette and rows into a
 * new picture. bh7_encode goes the other way: bh7_begin_record checks sides, depth and palette and
 * lays out the block, then the rows are filled in. The file functions add reading or writing
 * around these two, and a failed step ends the work with its status.
 */
#include "imaging/formats/bh7_format.h"

#include <algorithm>
#include <vector>

#include "imaging/picture/modbmp_file.h"
#include "imaging/formats/modbmp_mono.h"

namespace {

constexpr int MAX_SIDE = 0xFFFF;

bool valid_depth(int bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16;
}

// Palette entries a depth can have: 16 for 4 bits, 256 for 8 bits, none otherwise.
int max_entries(int bpp)
{
    return bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
}

}  // namespace

ImgStatus bh7_parse(std::span<const uint8_t> file, Bh7Bitmap& out)
{
    // out is emptied first and assigned after the last check, so a refused file leaves no
    // half-filled result.
    out = Bh7Bitmap{};
    if (file.size() < BH7_HEADER_SIZE)
        return ImgError::NOT_FORMAT;
    const uint8_t* h = file.data();
    if (h[7] != 'B' || h[8] != 'H' || h[9] != '7')
        return ImgError::NOT_FORMAT;
    Bh7Bitmap bh7;
    bh7.x = get_le16(h + 3);
    bh7.y = get_le16(h + 5);
    bh7.width = get_le16(h + 10);
    bh7.height = get_le16(h + 12);
    bh7.bpp = h[14];
    if (!valid_depth(bh7.bpp) || bh7.width == 0 || bh7.height == 0)
        return ImgError::HEADER;
    if (bh7.bpp == 4 || bh7.bpp == 8) {
        bh7.entries = h[15];
        // The count is one byte, so 256 is stored as 0. For 4 bits a 0 stays 0 and means no
        // palette.
        if (bh7.bpp == 8 && bh7.entries == 0)
            bh7.entries = 256;
        if (bh7.entries > max_entries(bh7.bpp))
            return ImgError::HEADER;
    }
    bh7.row_bytes = bh7_row_bytes(bh7.width, bh7.bpp);
    const size_t palette_size = 3 * size_t(bh7.entries);
    const size_t data_size = size_t(bh7.height) * bh7.row_bytes;
    // An exact match keeps both subspans below inside the file. Example: 320 x 240 at 4 bits with
    // 16 entries needs 16 + 48 + 240 * 160 = 38464 bytes.
    if (file.size() != BH7_HEADER_SIZE + palette_size + data_size)
        return modbmp_size_mismatch(file.size(), BH7_HEADER_SIZE + palette_size + data_size);
    // Both spans point into file and are valid only as long as its bytes.
    bh7.palette = file.subspan(BH7_HEADER_SIZE, palette_size);
    bh7.rows = file.subspan(BH7_HEADER_SIZE + palette_size, data_size);
    out = bh7;
    return {};
}

ImgStatus bh7_begin_record(EncodedBlock& block, int width, int height, int bpp,
                           std::span<const uint8_t> palette_rgb)
{
    modbmp_block_clear(block);
    if (!valid_depth(bpp) || width < 1 || height < 1 || width > MAX_SIDE || height > MAX_SIDE)
        return ImgError::WRONG_PICTURE;
    // max_entries is 0 for 1 and 16 bits, so these depths accept just an empty palette.
    if (palette_rgb.size() % 3 != 0 || palette_rgb.size() / 3 > size_t(max_entries(bpp)))
        return ImgError::WRONG_PICTURE;
    const size_t entries = palette_rgb.size() / 3;
    const size_t row_bytes = bh7_row_bytes(width, bpp);
    const size_t data_offset = BH7_HEADER_SIZE + palette_rgb.size();
    if (ImgStatus s =
            modbmp_block_allocate(block, data_offset + size_t(height) * row_bytes, data_offset);
        !s)
        return s;
    block.row_bytes = int32_t(row_bytes);
    uint8_t* h = block.header();
    // Bytes 3 to 6, the placement, are not set here and keep the zeros of the new block.
    h[0] = 0x1B;
    h[1] = 'u';
    h[2] = 'l';
    h[7] = 'B';
    h[8] = 'H';
    h[9] = '7';
    put_le16(h + 10, uint32_t(width));
    put_le16(h + 12, uint32_t(height));
    h[14] = uint8_t(bpp);
    h[15] = uint8_t(entries);  // 256 becomes 0
    std::copy(palette_rgb.begin(), palette_rgb.end(), h + BH7_HEADER_SIZE);
    return {};
}

std::vector<uint8_t> bh7_palette_rgb(const DibImage& dib, uint32_t entries)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(3 * size_t(entries));
    for (uint32_t i = 0; i < entries; ++i) {
        const BgrTriple c = dib_palette_entry(dib, i);
        rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
    return rgb;
}

ImgStatus bh7_decode(std::span<const uint8_t> file, DibImage& dib)
{
    dib_free(dib);
    Bh7Bitmap bh7;
    if (ImgStatus s = bh7_parse(file, bh7); !s)
        return s;
    // A 4-bit file without entries still needs a whole table in the picture: 16 black entries.
    const uint32_t table = bh7.bpp == 1                       ? 2
                           : bh7.bpp == 4 && bh7.entries == 0 ? 16
                                                              : uint32_t(bh7.entries);
    if (ImgStatus s = dib_alloc(dib, bh7.width, bh7.height, bh7.bpp, table); !s)
        return s;
    if (bh7.bpp == 1) {
        dib_set_palette_entry(dib, 0, BgrTriple{255, 255, 255});
        dib_set_palette_entry(dib, 1, BgrTriple{0, 0, 0});
    }
    for (int i = 0; i < bh7.entries; ++i) {
        const uint8_t* rgb = bh7.palette.data() + 3 * size_t(i);
        // The record holds red first while BgrTriple starts with blue, so the bytes 10, 20, 30
        // become {30, 20, 10}. For 1 and 16 bits entries is 0 and the loop does nothing.
        dib_set_palette_entry(dib, uint32_t(i), BgrTriple{rgb[2], rgb[1], rgb[0]});
    }
    // Copies the packed bytes alone; a DIB row can be longer because of its padding.
    for (int y = 0; y < bh7.height; ++y)
        std::copy_n(bh7.rows.data() + size_t(y) * bh7.row_bytes, bh7.row_bytes, dib.row(y));
    return {};
}

ImgStatus bh7_read(DibImage& dib, const std::string& path)
{
    // Released before reading, so that a file that cannot be read leaves an empty picture as well.
    dib_free(dib);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return bh7_decode(file, dib);
}

ImgStatus bh7_encode(const DibImage& dib, EncodedBlock& block)
{
    modbmp_block_clear(block);
    if (dib.empty())
        return ImgError::NO_PICTURE;
    const int bpp = dib.bpp();
    // The limit keeps a table longer than the depth can index from being refused. A depth such as
    // 24 gets 0 entries here and is refused by bh7_begin_record.
    const uint32_t entries = std::min<uint32_t>(dib.colours, uint32_t(max_entries(bpp)));
    const std::vector<uint8_t> palette = bh7_palette_rgb(dib, bpp == 4 || bpp == 8 ? entries : 0);
    const int width = dib.width();
    const int height = dib.height();
    if (ImgStatus s = bh7_begin_record(block, width, height, bpp, palette); !s)
        return s;
    const size_t row_bytes = size_t(block.row_bytes);
    uint8_t* out = block.first_data();
    if (bpp == 1) {
        // Set bits are black in the record: ink by the picture's table, not by its index.
        modbmp_pack_rows(dib, false, out);
        return {};
    }
    for (int y = 0; y < height; ++y)
        std::copy_n(dib.row(y), row_bytes, out + size_t(y) * row_bytes);
    return {};
}

ImgStatus bh7_write(const DibImage& dib, const std::string& path)
{
    EncodedBlock block;
    if (ImgStatus s = bh7_encode(dib, block); !s)
        return s;
    return modbmp_write_file(path, block.bytes());
}
