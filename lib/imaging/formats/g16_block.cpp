/*
 * Packs a list of pictures into one block with a common header, palette and entry table, and
 * unpacks such a block into a new list. Encoding checks the slots, converts the pictures in the
 * list where the colour width asks for another depth, writes header and palette, and then appends
 * each picture's data while filling in its entry. Reading checks the header, the table and the
 * list's room before it allocates a picture, and builds a local list that replaces the caller's
 * only on success. The block's option field carries the colour width into the encoder.
 */
#include "imaging/formats/g16_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/codecs/bmp.h"
#include "imaging/picture/byteio.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib_alloc.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/modbmp_file.h"

namespace {

constexpr uint64_t G16_MAX_FILE = uint64_t(256) << 20;

// Bytes the run-length coder treats as one item. At 1 and 4 bits a byte holds several pixels, so
// runs there count bytes, not pixels.
size_t unit_of(int bpp)
{
    return bpp == 16 ? 2 : bpp == 24 ? 3 : 1;
}
// Rows are padded to whole bytes only: 5 pixels of 4 bits are 20 bits and take 3 bytes.
size_t row_bytes_of(int32_t width, int bpp)
{
    return (size_t(width) * size_t(bpp) + 7) / 8;
}

void put_colour(uint8_t* p, BgrTriple c, int colour_width)
{
    if (colour_width == 2) {
        put_le16(p, rgb565_pack(c));
    } else {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
    }
}
BgrTriple get_colour(const uint8_t* p, int colour_width)
{
    return colour_width == 2 ? rgb565_expand(get_le16(p)) : BgrTriple{p[0], p[1], p[2]};
}

// The colour of pixel (x, y from the top) of the first picture for the keyed build.
BgrTriple pixel_colour(const DibImage& d, int32_t x, int32_t y)
{
    // For 24 bits the index value carries blue in its low byte: 0x112233 gives red 0x11, green
    // 0x22, blue 0x33.
    const uint32_t v = dib_get_index(d, x, y);
    if (d.bpp() <= 8)
        return dib_palette_entry(d, v);
    if (d.bpp() == 16)
        return rgb565_expand(uint16_t(v));
    return BgrTriple{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16)};
}

void take_key(ImageList& list, int position)
{
    const DibImage& d = list.images[list.first];
    if (position < 1 || position > 9 || d.bpp() < 2)
        return;
    const int col = (position - 1) % 3, line = (position - 1) / 3;
    const int32_t x = col == 0 ? 0 : col == 1 ? (d.width() - 1) / 2 : d.width() - 1;
    const int32_t y = line == 0 ? 0 : line == 1 ? (d.height() - 1) / 2 : d.height() - 1;
    list.key = pixel_colour(d, x, y);
    list.transparent = 1;
}

ImgStatus encode(ImageList& list, int colour_width, int rle_mode, int key_position,
                 std::vector<uint8_t>& out)
{
    const int first = list.first, count = list.count;
    // The range is tested before a slot is read, and the count below comes before the lookup in
    // its condition, so an empty list never indexes the array.
    if ((colour_width != 2 && colour_width != 3) || first + count > IMGLIST_SLOTS)
        return ImgError::WRONG_PICTURE;
    if (count < 1 || list.images[size_t(first)].empty())
        return ImgError::NO_PICTURE;
    const int source_bpp = list.images[size_t(first)].bpp();
    // Only 16 and 24 bits follow the colour width; palette depths stay as they are and just store
    // their entries in that width.
    int bpp = source_bpp;
    if (bpp == 24 && colour_width == 2)
        bpp = 16;
    if (bpp == 16 && colour_width == 3)
        bpp = 24;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24)
        return ImgError::WRONG_PICTURE;
    // A full pass before any conversion, so a list with mixed depths or a side above 65535, which
    // the 16-bit size fields cannot hold, is refused with its pictures unchanged.
    for (int s = first; s < first + count; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (!d.empty() && (d.bpp() != source_bpp || d.width() > 0xFFFF || d.height() > 0xFFFF))
            return {ImgError::WRONG_PICTURE, "the pictures differ in depth"};
    }
    if (bpp != source_bpp) {
        for (int s = first; s < first + count; ++s) {
            DibImage& d = list.images[size_t(s)];
            if (d.empty())
                continue;
            ImgStatus converted =
                bpp == 16 ? dib_to_16(d, 1, list.transparent ? &list.key : nullptr) : dib_to_24(d);
            if (!converted)
                return converted;
        }
    }
    // Comes after the conversion, so the key is read from the pixels that will be stored. It
    // relies on slot first holding a picture, which was checked above.
    take_key(list, key_position);
    const DibImage& lead = list.images[size_t(first)];
    const size_t unit = unit_of(bpp);
    const uint32_t colours = bpp == 4 || bpp == 8 ? dib_table_entries(lead) : 0;
    const size_t palette_bytes = size_t(colour_width) * colours;
    // Both flags start set and any differing picture clears its one, so a lone picture keeps both.
    uint8_t flags = ImageBlock::FLAG_SAME_WIDTH | ImageBlock::FLAG_SAME_HEIGHT;
    int32_t max_w = 0, max_h = 0;
    for (int s = first; s < first + count; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        max_w = std::max(max_w, d.width());
        max_h = std::max(max_h, d.height());
        if (d.width() != lead.width())
            flags &= uint8_t(~ImageBlock::FLAG_SAME_WIDTH);
        if (d.height() != lead.height())
            flags &= uint8_t(~ImageBlock::FLAG_SAME_HEIGHT);
    }
    const size_t table = ImageBlock::HEADER_SIZE + palette_bytes;
    // The zero fill matters: an empty slot's entry is never written, and its width of 0 is what
    // tells the reader to skip it. With 256 colours of 2 bytes and 3 slots this makes 22 + 512 +
    // 24 = 558 bytes, the offset of the first picture.
    out.assign(table + ImageBlock::ENTRY_SIZE * size_t(count), 0);
    // Valid only until the reserve below, which may move the buffer; header and palette have to be
    // complete by then.
    uint8_t* h = out.data();
    h[0] = 0x1B;
    h[1] = 'U';
    h[2] = 'L';
    h[7] = 'G';
    h[8] = colour_width == 2 ? '1' : '2';
    h[9] = colour_width == 2 ? '6' : '4';
    h[10] = uint8_t(bpp);
    h[11] = list.transparent ? 1 : 0;
    h[15] = flags;
    h[16] = uint8_t(first);
    h[17] = uint8_t(first + count - 1);
    put_le16(h + 18, uint32_t(max_w));
    put_le16(h + 20, uint32_t(max_h));
    if (bpp == 1) {
        const uint16_t c0 = rgb565_pack(dib_palette_entry(lead, 0)),
                       c1 = rgb565_pack(dib_palette_entry(lead, 1));
        if ((c0 != 0 && c0 != 0xFFFF) || (c1 != 0 && c1 != 0xFFFF)) {
            put_le16(h + 3, c0);
            put_le16(h + 5, c1);
            h[12] = 1;
        }
    } else if (bpp <= 8) {
        // A count of 256 wraps to 0 in the byte; the reader and g16_encode turn 0 back into 256.
        h[13] = uint8_t(colours);
        int key_index = -1;
        for (uint32_t i = 0; i < colours; ++i) {
            const BgrTriple c = dib_palette_entry(lead, i);
            put_colour(h + ImageBlock::HEADER_SIZE + size_t(colour_width) * i, c, colour_width);
            // Compares the full colours, before any reduction to RGB565. When the palette holds
            // the key colour twice, the last index wins.
            if (c == list.key)
                key_index = int(i);
        }
        // A key that is not in the palette has no index to store, so the block goes out without
        // one; the list keeps its own transparent flag.
        if (h[11] && key_index < 0)
            h[11] = 0;
        else if (h[11])
            h[12] = uint8_t(key_index);
    } else if (bpp == 16) {
        put_le16(h + 12, rgb565_pack(list.key));
    } else {
        h[12] = list.key.b;
        h[13] = list.key.g;
        h[14] = list.key.r;
    }

    // Adds up the uncoded sizes only to reserve capacity, with an eighth to spare. It sets no
    // limit, and the buffer can still grow past it.
    size_t estimate = out.size();
    for (int s = first; s < first + count; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (!d.empty())
            estimate += row_bytes_of(d.width(), bpp) * size_t(d.height());
    }
    out.reserve(estimate + estimate / 8);
    std::vector<uint8_t> coded;
    for (int i = 0; i < count; ++i) {
        const DibImage& d = list.images[size_t(first + i)];
        if (d.empty())
            continue;
        const size_t offset = out.size();
        // Only the start of a picture has to fit in 24 bits. The last one may run past 16,777,215,
        // but a further picture would then begin too far out and fail.
        if (offset > ImageBlock::MAX_OFFSET)
            return {ImgError::TOO_LARGE, "the block passes its 24-bit offsets"};
        // Computed anew for each picture, since appending the previous one's data may have moved
        // the buffer.
        uint8_t* e = out.data() + table + ImageBlock::ENTRY_SIZE * size_t(i);
        put_le16(e, uint32_t(d.width()));
        put_le16(e + 2, uint32_t(d.height()));
        e[4] = uint8_t(offset);
        e[5] = uint8_t(offset >> 8);
        e[6] = uint8_t(offset >> 16);
        // Bit 7 is kept free for the coded flag set below, so a delay of 130 is stored as 2.
        e[7] = uint8_t(list.delay[size_t(first + i)] & 0x7F);
        const size_t rb = row_bytes_of(d.width(), bpp);
        const size_t raw = rb * size_t(d.height());
        // Automatic mode skips rows of one or two units: at 24 bits a picture 2 pixels wide has 6
        // / 3 = 2 units and stays raw, while one 3 wide is tried.
        const bool attempt = rle_mode == RLE_ALWAYS || (rle_mode == RLE_AUTO && rb / unit > 2);
        bool keep = false;
        if (attempt) {
            coded.clear();
            for (int32_t y = 0; y < d.height(); ++y)
                imgblock_rle_row(d.row(y), rb / unit, unit, coded);
            // Automatic mode keeps the coded form only if it saves more than a tenth: 1000 raw
            // bytes need a result below 900. RLE_ALWAYS keeps it even when it is larger.
            keep = rle_mode == RLE_ALWAYS || coded.size() < raw - raw / 10;
        }
        if (keep) {
            out[table + ImageBlock::ENTRY_SIZE * size_t(i) + 7] |= 0x80;
            out.insert(out.end(), coded.begin(), coded.end());
        } else {
            const size_t at = out.size();
            out.resize(at + raw);
            // Copied row by row, since the picture's own rows may be spaced wider than the rb
            // bytes the block stores.
            for (int32_t y = 0; y < d.height(); ++y)
                std::memcpy(out.data() + at + size_t(y) * rb, d.row(y), rb);
        }
    }
    return {};
}

// The pictures of a block together (at the block's depth, with its table), within the room of
// the list they go into: entries may share their data, so a small block can name pictures far
// larger together than it holds. Checked before any picture is made.
ImgStatus list_within_room(std::span<const uint8_t> entries, size_t count, int bpp,
                           uint32_t table_entries, const ImgListRoom& room)
{
    ImgListAdd add;
    for (size_t e = 0; e < count; ++e) {
        const uint8_t* en = entries.data() + ImageBlock::ENTRY_SIZE * e;
        const uint32_t w = get_le16(en), h = get_le16(en + 2);
        if (w == 0)
            continue;
        // Treats the pictures as stacked: 100 x 50 and 80 x 30 add up to a width of 100 and a
        // height of 80. An entry without rows is counted as one row here and refused later by
        // read_block.
        add.width = std::max<uint64_t>(add.width, w);
        add.height += h;
        add.bytes += dib_block_bytes(w, std::max<uint32_t>(h, 1), bpp, table_entries);
        ++add.images;
    }
    return img_list_room_check(room, add);
}

ImgStatus read_block(ImageList& list, std::span<const uint8_t> b, const G16ReadOptions& options)
{
    // The length test comes first, so the header bytes read from here on are all present.
    if (b.size() < ImageBlock::HEADER_SIZE || b[0] != 0x1B || b[1] != 'U' || b[2] != 'L' ||
        b[7] != 'G')
        return ImgError::NOT_FORMAT;
    const int colour_width = b[8] == '1' && b[9] == '6' ? 2 : 3;
    const int bpp = b[10];
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24)
        return ImgStatus(ImgError::HEADER, "unsupported depth");
    const size_t unit = unit_of(bpp);
    // A count byte of 0 means 256, which the next test refuses for 4 bits, where 16 entries are
    // the most. The other depths get 0 entries and pass.
    const uint32_t entries = bpp == 4 || bpp == 8 ? (b[13] == 0 ? 256u : b[13]) : 0;
    if (entries > (1u << bpp))
        return ImgStatus(ImgError::HEADER, "palette larger than the depth allows");
    const int first = b[16], last = b[17];
    if (last < first)
        return ImgStatus(ImgError::HEADER, "last slot before the first");
    const size_t palette = ImageBlock::HEADER_SIZE;
    const size_t table = palette + size_t(colour_width) * entries;
    const size_t count = size_t(last - first + 1);
    // Covers the palette and the whole entry table, so the reads from both below need no checks of
    // their own.
    if (b.size() < table + ImageBlock::ENTRY_SIZE * count)
        return ImgError::TRUNCATED;
    if (ImgStatus s = list_within_room(b.subspan(table), count, bpp, entries, options.limits.list);
        !s)
        return s;

    // Filled apart from the caller's list and moved over it only at the end, so a failure half way
    // never leaves that list partly replaced.
    ImageList out;
    out.first = uint16_t(first);
    out.count = uint16_t(count);
    out.transparent = b[11] ? 1 : 0;
    if (out.transparent) {
        if (bpp == 16)
            out.key = rgb565_expand(get_le16(b.data() + 12));
        else if (bpp == 24)
            out.key = BgrTriple{b[12], b[13], b[14]};
        else if (bpp > 1 && b[12] < entries)
            out.key = get_colour(b.data() + palette + size_t(colour_width) * b[12], colour_width);
    }
    for (size_t e = 0; e < count; ++e) {
        const uint8_t* en = b.data() + table + ImageBlock::ENTRY_SIZE * e;
        const int32_t w = get_le16(en), ht = get_le16(en + 2);
        if (w == 0)
            continue;
        if (ht == 0)
            return ImgStatus(ImgError::HEADER, "picture without rows");
        const size_t offset = size_t(en[4]) | size_t(en[5]) << 8 | size_t(en[6]) << 16;
        // Without this the subtraction below could wrap around. An offset equal to the block size
        // passes here, but then leaves no bytes for even one row and fails there.
        if (offset > b.size())
            return ImgStatus(ImgError::CORRUPT, "picture outside the block");
        if (ImgStatus s = img_size_check(options.limits, w, ht); !s)
            return s;
        // The least data the rows take (raw, or coded in runs of 128 units) must be there
        // before the picture is made, so a short block never makes a large picture.
        const size_t rb_check = row_bytes_of(w, bpp);
        // A coded row of 300 single-byte units needs at least 3 runs of 2 bytes, so 6 bytes. The
        // result is never 0, as the width is at least 1, so it can serve as a divisor.
        const size_t least_row =
            en[7] & 0x80 ? (rb_check / unit + 127) / 128 * (1 + unit) : rb_check;
        if ((b.size() - offset) / least_row < size_t(ht))
            return ImgStatus(ImgError::CORRUPT, "picture outside the block");
        DibImage& d = out.images[size_t(first) + e];
        if (ImgStatus s = dib_alloc(d, w, ht, bpp, entries); !s)
            return s;
        for (uint32_t i = 0; i < entries; ++i)
            dib_set_palette_entry(
                d, i, get_colour(b.data() + palette + size_t(colour_width) * i, colour_width));
        // A 1-bit block has no palette, so the loop above set nothing and the two colours are
        // given here.
        if (bpp == 1) {
            dib_set_palette_entry(d, 0, BgrTriple{255, 255, 255});
            dib_set_palette_entry(d, 1, BgrTriple{0, 0, 0});
        }
        out.delay[size_t(first) + e] = en[7] & 0x7F;
        const size_t rb = row_bytes_of(w, bpp);
        size_t pos = offset;
        for (int32_t y = 0; y < ht; ++y) {
            if (en[7] & 0x80) {
                // The decoder has to move pos past the row it read, as nothing else here advances
                // it for coded data.
                if (!imgblock_rle_decode_row(b, pos, d.row(y), rb, unit))
                    return ImgStatus(ImgError::CORRUPT,
                                     "coded row overruns its picture or the block");
            } else {
                if (b.size() - pos < rb)
                    return ImgStatus(ImgError::CORRUPT, "picture outside the block");
                std::copy_n(b.data() + pos, rb, d.row(y));
                pos += rb;
            }
        }
    }
    // The list starts with the delay of its first slot; a block of one slot leaves current_delay
    // at its default.
    if (out.count > 1)
        out.current_delay = out.delay[size_t(first)];
    list = std::move(out);
    return {};
}

}  // namespace

ImgStatus g16_encode(ImageList& list, EncodedBlock& block, int rle_mode, int key_position)
{
    std::vector<uint8_t> out;
    // The block is built in a local buffer, so on failure clearing the caller's block is enough
    // and no partial data can remain.
    if (ImgStatus s = encode(list, block.option, rle_mode, key_position, out); !s) {
        modbmp_block_clear(block);
        return s;
    }
    block.data = std::move(out);
    block.length = int32_t(block.data.size());
    block.header_offset = 0;
    block.data_offset = block.data.size();  // set below when the block has a picture
    const uint8_t* h = block.data.data();
    const int bpp = h[10];
    const size_t entries = bpp == 4 || bpp == 8 ? (h[13] == 0 ? 256 : h[13]) : 0;
    // Worked out again from the finished header, following the same layout sum as encode. Slot
    // first is never empty at this point, so this is also where the first picture's data begins.
    block.data_offset = ImageBlock::HEADER_SIZE + size_t(block.option) * entries +
                        ImageBlock::ENTRY_SIZE * size_t(list.count);
    return {};
}

ImgStatus g16_save(ImageList& list, const std::string& path, int rle_mode)
{
    const std::string ext = imgfile_extension(path);
    EncodedBlock block;
    // The comparison is exact, so it depends on imgfile_extension returning the dot and capital
    // letters. The value 0 only marks an unknown extension and never reaches the encoder.
    block.option = ext == ".G16" ? 2 : ext == ".G24" ? 3 : 0;
    if (block.option == 0)
        return {ImgError::FILE_TYPE, ext};
    if (ImgStatus s = g16_encode(list, block, rle_mode); !s)
        return s;
    return modbmp_write_file(path, block.bytes());
}

ImgStatus g16_read_bytes(ImageList& list, std::span<const uint8_t> block,
                         const G16ReadOptions& options)
{
    ImgStatus s = read_block(list, block, options);
    // read_block leaves the caller's list alone when it fails, so the old pictures are dropped
    // here, except when the bytes were no block at all.
    if (!s && s.error != ImgError::NOT_FORMAT)
        imglist_free(list);
    return s;
}

ImgStatus g16_read(ImageList& list, const std::string& path, const G16ReadOptions& options)
{
    std::vector<uint8_t> bytes;
    if (ImgStatus s = modbmp_read_file(path, bytes, G16_MAX_FILE); !s)
        return s;
    return g16_read_bytes(list, bytes, options);
}

ImgStatus imglist_save_bmp_series(const ImageList& list, const std::string& base)
{
    // The second bound stops a range that runs past the slot array. Empty slots leave gaps in the
    // numbering: with pictures in slots 0 and 2 the files end in _000.bmp and _002.bmp.
    for (int s = list.first; s < list.first + list.count && s < IMGLIST_SLOTS; ++s) {
        const DibImage& d = list.images[size_t(s)];
        if (d.empty())
            continue;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, "_%03d.bmp", s);
        if (ImgStatus r = bmp_write(d, base + suffix); !r)
            return r;
    }
    return {};
}
