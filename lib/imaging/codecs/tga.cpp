// The Targa reader: header checks against the file's length, colour map, rows (raw or
// run-length packets, right to left with descriptor bit 0x10, top row first with 0x20) and
// the alpha step of 32-bit pictures.
#include "imaging/codecs/tga.h"

#include <cstring>
#include <vector>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/modbmp_file.h"
#include "imaging/picture/palette.h"

namespace {

struct TgaHeader {
    int id_length = 0;
    int map_type = 0;
    int image_type = 0;
    int map_first = 0;
    int map_length = 0;
    int map_entry_bits = 0;
    int width = 0;
    int height = 0;
    int depth = 0;
    int descriptor = 0;

    bool rle() const { return image_type >= 9; }
    bool right_to_left() const { return descriptor & 0x10; }
    bool top_first() const { return descriptor & 0x20; }
};

// p must point to at least TGA_HEADER_SIZE bytes, which tga_decode_bytes checks first. The 16-bit
// fields are little-endian and read as signed, so a stored width of 0x8000 becomes -32768 and
// header_ok turns it down. Bytes 8 to 11, the picture's origin, are not read.
TgaHeader header_of(const uint8_t* p)
{
    TgaHeader h;
    h.id_length = p[0];
    h.map_type = p[1];
    h.image_type = p[2];
    h.map_first = int16_t(get_le16(p + 3));
    h.map_length = int16_t(get_le16(p + 5));
    h.map_entry_bits = p[7];
    h.width = int16_t(get_le16(p + 12));
    h.height = int16_t(get_le16(p + 14));
    h.depth = p[16];
    h.descriptor = p[17];
    return h;
}

bool header_ok(const TgaHeader& h)
{
    // Types 9 to 11 are types 1 to 3 with 8 added. For 10, base is 2 and 2 + 8 matches; for 18,
    // base is also 2, but neither 2 nor 10 matches, so it is refused.
    const int base = h.image_type & 7;
    if (h.image_type != base && h.image_type != base + 8)
        return false;
    if (base < 1 || base > 3)
        return false;
    if (h.depth != 8 && h.depth != 16 && h.depth != 24 && h.depth != 32)
        return false;
    // Colour-mapped and grey pixels are 8-bit indices or levels.
    if (base != 2 && h.depth != 8)
        return false;
    if (h.width <= 0 || h.height <= 0)
        return false;
    // The map fields are checked just when a map is declared, so stray values in them do not fail
    // a picture without one.
    if (h.map_type == 1) {
        if (h.map_entry_bits != 24)
            return false;
        if (h.map_first < 0 || h.map_length < 0 || h.map_first > h.map_length)
            return false;
        if (h.map_length - h.map_first > 256)
            return false;
    }
    return true;
}

// Reads file rows pixel by pixel: the run-length packets may go on from one row into the next.
class PixelSource {
public:
    // The file's bytes must outlive this object, since file_ and value_ point into them.
    PixelSource(std::span<const uint8_t> file, std::size_t pos, int bytes, bool rle)
        : file_(file), pos_(pos), bytes_(bytes), rle_(rle)
    {
    }

    // Fills one row of width pixels (bytes_ each), stored right to left when mirrored.
    bool row(uint8_t* out, int width, bool mirrored)
    {
        for (int i = 0; i < width; ++i) {
            const uint8_t* px = next();
            if (!px)
                return false;
            const int x = mirrored ? width - 1 - i : i;
            std::memcpy(out + std::size_t(x) * std::size_t(bytes_), px, std::size_t(bytes_));
        }
        return true;
    }

private:
    // Gives the next pixel in file order, or null when the data runs out. A count byte of 0x83 has
    // the top bit set and 3 below it, so one stored pixel is given 4 times; 0x03 announces 4
    // pixels stored one after another, each fetched by its own take().
    const uint8_t* next()
    {
        if (!rle_)
            return take();
        if (left_ == 0) {
            if (pos_ >= file_.size())
                return nullptr;
            const uint8_t h = file_[pos_++];
            left_ = (h & 0x7F) + 1;
            repeat_ = (h & 0x80) != 0;
            value_ = repeat_ ? take() : nullptr;
            if (repeat_ && !value_)
                return nullptr;
        }
        --left_;
        return repeat_ ? value_ : take();
    }

    const uint8_t* take()
    {
        // The first test keeps the subtraction from wrapping around when pos_ lies beyond the end.
        if (pos_ > file_.size() || file_.size() - pos_ < std::size_t(bytes_))
            return nullptr;
        const uint8_t* p = file_.data() + pos_;
        pos_ += std::size_t(bytes_);
        return p;
    }

    std::span<const uint8_t> file_;
    std::size_t pos_;
    int bytes_;
    bool rle_;
    int left_ = 0;
    bool repeat_ = false;
    const uint8_t* value_ = nullptr;
};

// Bit 15 is dropped. Green grows from 5 to 6 bits by repeating its top bit at the bottom: 0 stays
// 0, 16 becomes 33 and 31 becomes the full 63, where a plain shift would stop at 62 and tint
// white.
uint16_t rgb555_to_565(uint16_t v)
{
    const uint16_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
    return uint16_t(r << 11 | (g << 1 | g >> 4) << 5 | b);
}

}  // namespace

ImgStatus tga_decode_bytes(std::span<const uint8_t> file, DibImage& dib, int16_t& transparent,
                           BgrTriple& key, const TgaReadOptions& options)
{
    // dib is emptied first and filled from fresh in the last step, so each early return leaves it
    // empty. key is written just when transparent becomes 1.
    dib_free(dib);
    transparent = 0;
    if (file.size() < std::size_t(TGA_HEADER_SIZE))
        return ImgError::TRUNCATED;
    const TgaHeader h = header_of(file.data());
    if (!header_ok(h))
        return ImgError::HEADER;
    if (ImgStatus s = img_limits_check(options.limits, h.width, h.height, h.depth); !s)
        return s;

    std::size_t pos = std::size_t(TGA_HEADER_SIZE) + std::size_t(h.id_length);
    std::vector<BgrTriple> table;
    if (h.map_type == 1) {
        const std::size_t map_bytes = std::size_t(h.map_length) * 3;
        if (file.size() < pos + map_bytes)
            return ImgError::TRUNCATED;
        if (h.depth == 8) {
            for (int i = h.map_first; i < h.map_length; ++i) {
                const uint8_t* e = file.data() + pos + 3 * std::size_t(i);
                table.push_back(BgrTriple{e[0], e[1], e[2]});
            }
        }
        pos += map_bytes;
    }
    // A map whose map_first equals its map_length adds no entry and ends up here as well.
    if (h.depth == 8 && table.empty()) {
        // Grey pictures, and 8-bit pictures that come without a map, show as grey levels.
        for (int i = 0; i < 256; ++i)
            table.push_back(BgrTriple{uint8_t(i), uint8_t(i), uint8_t(i)});
    }
    // Catches an identifier field that runs past the end of the file; without this the subtraction
    // below would wrap to a huge size.
    if (pos > file.size())
        return ImgError::TRUNCATED;
    // The pixel data a file of this size can hold at the most, before the picture is made: a
    // run-length packet covers 128 pixels at the most and takes a count byte and one pixel.
    const uint64_t pixels = uint64_t(h.width) * uint64_t(h.height);
    const uint64_t pixel_bytes = uint64_t(h.depth / 8);
    // For 640 x 480 at 24 bits that is 307200 pixels: 921600 bytes raw, or 2400 packets of 4
    // bytes, 9600 in all, when run-length coded. The sums are 64-bit because 32767 x 32767 x 4
    // overflows a 32-bit int.
    const uint64_t least =
        h.rle() ? (pixels + 127) / 128 * (1 + pixel_bytes) : pixels * pixel_bytes;
    if (file.size() - pos < least)
        return {ImgError::TRUNCATED, "the file is too short for the picture it declares"};

    // Every row below is written whole (or the picture is dropped), so its block is not cleared
    // first.
    const int picture_depth = h.depth == 32 ? 24 : h.depth;
    DibImage fresh;
    if (ImgStatus s =
            dib_alloc_uninit(fresh, h.width, h.height, picture_depth, uint32_t(table.size()));
        !s)
        return s;
    if (picture_depth == 8) {
        fresh.set_header_u32(DIB_BI_CLRIMPORTANT, fresh.clr_used());
        for (uint32_t i = 0; i < table.size(); ++i)
            dib_set_palette_entry(fresh, i, table[i]);
    }

    const int bytes = h.depth / 8;
    std::vector<uint8_t> row(std::size_t(h.width) * std::size_t(bytes));
    std::vector<uint8_t> alpha;
    // Alpha has no place in the 24-bit picture, so it is kept aside, indexed by storage row, until
    // the key colour is chosen.
    if (h.depth == 32)
        alpha.resize(std::size_t(h.width) * std::size_t(h.height));
    PixelSource source(file, pos, bytes, h.rle());
    for (int i = 0; i < h.height; ++i) {
        if (!source.row(row.data(), h.width, h.right_to_left()))
            return ImgError::TRUNCATED;
        // Storage rows run bottom first, as do Targa rows without bit 0x20. With the bit set in a
        // picture of 480 rows, file row 0 goes to storage row 479.
        const int r = h.top_first() ? h.height - 1 - i : i;
        uint8_t* out = fresh.storage_row(r);
        switch (h.depth) {
        case 32:
            for (int x = 0; x < h.width; ++x) {
                std::memcpy(out + 3 * std::size_t(x), row.data() + 4 * std::size_t(x), 3);
                alpha[std::size_t(r) * std::size_t(h.width) + std::size_t(x)] =
                    row[4 * std::size_t(x) + 3];
            }
            break;
        case 16:
            for (int x = 0; x < h.width; ++x)
                put_le16(out + 2 * x, rgb555_to_565(get_le16(row.data() + 2 * x)));
            break;
        default: std::memcpy(out, row.data(), row.size()); break;
        }
    }

    if (h.depth == 32) {
        BgrTriple free_key;
        // The search needs all rows in place: a key picked earlier could turn up in a later row
        // and make an opaque pixel transparent. When no colour is free, the alpha is dropped and
        // transparent stays 0.
        if (dib_free_key_colour(fresh, free_key)) {
            for (int r = 0; r < h.height; ++r) {
                uint8_t* out = fresh.storage_row(r);
                for (int x = 0; x < h.width; ++x) {
                    // With the default threshold of 128, a pixel of alpha 127 takes the key colour
                    // and one of 128 keeps its own.
                    if (alpha[std::size_t(r) * std::size_t(h.width) + std::size_t(x)] >=
                        options.alpha_threshold)
                        continue;
                    out[3 * x] = free_key.b;
                    out[3 * x + 1] = free_key.g;
                    out[3 * x + 2] = free_key.r;
                }
            }
            transparent = 1;
            key = free_key;
        }
    }
    dib = std::move(fresh);
    return {};
}

ImgStatus tga_decode(DibImage& dib, int16_t& transparent, BgrTriple& key,
                     const TgaReadOptions& options, const std::string& path)
{
    // The read can fail before tga_decode_bytes gets to clear these, so they are cleared here.
    dib_free(dib);
    transparent = 0;
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return tga_decode_bytes(file, dib, transparent, key, options);
}

ImgStatus tga_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const TgaReadOptions& options)
{
    DibImage& slot = list.images[1];
    if (ImgStatus s = tga_decode_bytes(file, slot, list.transparent, list.key, options); !s)
        return s;
    if (slot.bpp() == 8 && options.min_palette)
        dib_min_palette(slot);
    return {};
}

ImgStatus tga_load(ImageList& list, const std::string& path, const TgaReadOptions& options)
{
    // Cleared before the read, as in tga_decode. list.key keeps its old value, which counts for
    // nothing while transparent is 0.
    dib_free(list.images[1]);
    list.transparent = 0;
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return tga_load_bytes(list, file, options);
}
