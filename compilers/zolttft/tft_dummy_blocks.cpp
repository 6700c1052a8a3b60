// The dummies of DISABLEBIGIMAGES that work on encoded blocks: shared glyph data of a dummy
// font and the dummy frames of an instrument.
#include <algorithm>
#include <array>
#include <cstring>

#include "zolttft/tft_picture_prep.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/i16_block.h"
#include "imaging/picture/imglist_ops.h"

namespace {

constexpr int SPACE = 32;

// Joins bytes 4 to 6 of an entry, lowest first, into a 24-bit offset from the start of the block:
// 10 02 01 (hex) gives 0x010210. Byte 7 takes no part.
size_t entry_offset(const uint8_t* e)
{
    return size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
}

// Bytes of entry i's dots: up to the next entry with data, or to the end of the block.
size_t entry_size(const std::vector<uint8_t>& b, size_t table, size_t count, size_t i)
{
    const size_t own = entry_offset(b.data() + table + ImageBlock::ENTRY_SIZE * i);
    size_t end = b.size();
    // Entries with offset 0 have no dots and cannot mark an end, so the search passes over them.
    for (size_t j = i + 1; j < count; ++j)
        if (const size_t at = entry_offset(b.data() + table + ImageBlock::ENTRY_SIZE * j); at) {
            end = at;
            break;
        }
    // An end at or before the start gives 0; the unsigned subtraction would otherwise wrap to a
    // huge size.
    return end > own ? end - own : 0;
}

}  // namespace

// Keeps one copy of the dots per glyph width and packs the copies that remain towards the front,
// in place. With codes 33 to 36 of widths 6, 6, 8, 6, the second and fourth glyphs point at the
// first one's dots, and the third's move up behind them. A block with a single code or a cut-off
// entry table is left as it is.
void pic_share_dummy_glyphs(EncodedBlock& block)
{
    std::vector<uint8_t>& b = block.data;
    if (b.size() < ImageBlock::HEADER_SIZE || b[17] <= b[16])
        return;
    const int bpp = b[10];
    // Only 4- and 8-bit blocks carry a palette, two bytes a colour, and a count of 0 means 256;
    // the entry table starts behind it.
    const size_t colours = bpp == 4 || bpp == 8 ? (b[13] == 0 ? 256u : b[13]) : 0;
    const size_t table = ImageBlock::HEADER_SIZE + 2 * colours;
    const size_t count = size_t(b[17] - b[16] + 1);
    if (b.size() < table + ImageBlock::ENTRY_SIZE * count)
        return;
    auto entry = [&](size_t i) { return b.data() + table + ImageBlock::ENTRY_SIZE * i; };
    auto code = [&](size_t i) { return int(b[16]) + int(i); };
    // The first glyph stays where it is, so packing starts right behind its dots.
    size_t write = entry_offset(entry(0)) + entry_size(b, table, count, 0);
    for (size_t i = 1; i < count; ++i) {
        uint8_t* e = entry(i);
        const uint16_t width = uint16_t(get_le16(e));
        if (width == 0)
            continue;
        const size_t own = entry_offset(e);
        // Must be measured before this entry's offset is rewritten; the later entries still hold
        // their old offsets, which mark the end.
        const size_t size = entry_size(b, table, count, i);
        size_t shared = i;
        // The space neither borrows dots nor lends them, even at an equal width. The lowest match
        // wins, so its offset is already final.
        if (code(i) != SPACE)
            for (size_t k = 0; k < i && shared == i; ++k)
                if (get_le16(entry(k)) == width && code(k) != SPACE)
                    shared = k;
        if (shared != i) {
            std::memcpy(e + 4, entry(shared) + 4, 4);
            continue;
        }
        // Old and new place can overlap when the gap is smaller than the glyph, hence memmove.
        if (own != write && own + size <= b.size())
            std::memmove(b.data() + write, b.data() + own, size);
        e[4] = uint8_t(write);
        e[5] = uint8_t(write >> 8);
        e[6] = uint8_t(write >> 16);
        write += size;
    }
    // The minimum keeps resize from growing the block, and the length field has to follow the new
    // size.
    b.resize(std::min(write, b.size()));
    block.length = int32_t(b.size());
}

bool pic_dummy_instrument(ImageList& list, EncodedBlock& block, int number)
{
    const std::vector<uint8_t>& b = block.data;
    if (b.size() < InstrumentImageBlock::HEADER_SIZE)
        return false;
    const int last = b[17];
    const int32_t width = int32_t(get_le16(b.data() + 18));
    const int32_t height = int32_t(get_le16(b.data() + 20));
    // The four values build_instrument writes, reference point and angles, are saved from here
    // because the newly encoded dummy would not carry them over.
    std::array<uint8_t, 2 * InstrumentImageBlock::FIELD_COUNT> fields;
    std::copy_n(b.begin() + InstrumentImageBlock::FIELDS_OFFSET, fields.size(), fields.begin());
    list = ImageList{};
    list.count = uint16_t(last + 1);
    for (int slot = 0; slot <= last; ++slot)
        if (!dib_create(list.images[size_t(slot)], width, height, 16, nullptr))
            return false;
    pic_make_dummies(list, 'I', number);
    EncodedBlock dummy;
    // Frames are reduced to their differences only after all are drawn and in 16-bit depth, the
    // order build_instrument uses too.
    if (!imglist_set_depth(list, 16, 0) || !imglist_frame_delta(list) ||
        !i16_encode(list, dummy, RLE_ALWAYS))
        return false;
    std::copy(fields.begin(), fields.end(),
              dummy.data.begin() + InstrumentImageBlock::FIELDS_OFFSET);
    // The caller's block is replaced only now, so a failure above leaves it intact, though list
    // has already been overwritten.
    block = std::move(dummy);
    return true;
}
