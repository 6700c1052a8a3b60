// Reading an instrument picture block back into frames, for exports of stored instruments.
#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/picture/byteio.h"
#include "imaging/formats/i16_block.h"

namespace {

constexpr size_t UNIT = 2;  // RGB565, low byte first

// One table entry unpacked; a width of 0 marks an empty slot, which decode tests for before it
// calls read_frame.
struct Entry {
    int32_t width = 0, height = 0;
    size_t offset = 0;
    bool coded = false;
    uint8_t delay = 0;
    int32_t x = 0, y = 0;
};

// Reads the 12 bytes at e, which decode has checked to be there. The offset bytes 0x22, 0x01, 0x00
// give 0x122, or 290; byte 7 splits into the coded flag and the delay, so 0x85 means coded with
// delay 5.
Entry entry_at(const uint8_t* e)
{
    Entry n;
    n.width = int32_t(get_le16(e));
    n.height = int32_t(get_le16(e + 2));
    n.offset = size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
    n.coded = (e[7] & 0x80) != 0;
    n.delay = e[7] & 0x7F;
    n.x = int32_t(get_le16(e + 8));
    n.y = int32_t(get_le16(e + 10));
    return n;
}

// The entry's frame as stored; the pixels counted against the budget.
ImgStatus read_frame(std::span<const uint8_t> b, const Entry& e, DibImage& d, uint64_t& budget)
{
    if (e.height == 0)
        return {ImgError::HEADER, "frame without rows"};
    if (ImgStatus s = img_size_check(ImgLimits{}, e.width, e.height); !s)
        return s;
    const uint64_t pixels = uint64_t(e.width) * uint64_t(e.height);
    if (pixels > budget)
        return {ImgError::TOO_LARGE, "the frames pass the decoding limit"};
    // Cannot wrap, as the frame was just compared with what is left; decode passes the same budget
    // for the whole block.
    budget -= pixels;
    // Must come before the subtraction below, which would wrap for an offset past the end.
    if (e.offset > b.size())
        return {ImgError::CORRUPT, "frame outside the block"};
    // The least data the rows take (raw, or coded in runs of 128 units) must be there before
    // the frame is made, so a short block never makes a large frame.
    const size_t row_bytes = size_t(e.width) * UNIT;
    // A coded row of 200 pixels needs at least 2 packets of 3 bytes, so 6 bytes, against 400 raw.
    // The value is never 0, since decode passes no entry of width 0, and the division below
    // depends on that.
    const size_t least_row = e.coded ? (size_t(e.width) + 127) / 128 * (1 + UNIT) : row_bytes;
    if ((b.size() - e.offset) / least_row < size_t(e.height))
        return {ImgError::CORRUPT, "frame outside the block"};
    if (ImgStatus s = dib_alloc(d, e.width, e.height, 16, 0); !s)
        return s;
    size_t pos = e.offset;
    for (int32_t y = 0; y < e.height; ++y) {
        if (e.coded) {
            // Each coded row starts where the last one ended: the call moves pos behind the
            // packets it used.
            if (!imgblock_rle_decode_row(b, pos, d.row(y), row_bytes, UNIT))
                return {ImgError::CORRUPT, "coded row overruns its frame or the block"};
        } else {
            if (b.size() - pos < row_bytes)
                return {ImgError::CORRUPT, "frame outside the block"};
            std::copy_n(b.data() + pos, row_bytes, d.row(y));
            pos += row_bytes;
        }
    }
    d.set_x_ppm(e.x);
    d.set_y_ppm(e.y);
    return {};
}

// Paints frame over base at (x, y), leaving base where the frame has the key or lies outside.
void paint_over(DibImage& base, const DibImage& frame, int32_t x, int32_t y, uint16_t key)
{
    // Clipped at the right and bottom edges: a frame 30 wide at x 80 over a base 100 wide paints
    // 20 columns, and at x 120 the count is negative and nothing is painted.
    const int32_t rows = std::min(frame.height(), base.height() - y);
    const int32_t columns = std::min(frame.width(), base.width() - x);
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* from = frame.row(r);
        uint8_t* to = base.row(y + r) + size_t(x) * UNIT;
        for (int32_t c = 0; c < columns; ++c, from += UNIT, to += UNIT)
            if (get_le16(from) != key)
                std::memcpy(to, from, UNIT);
    }
}

ImgStatus decode(ImageList& out, std::span<const uint8_t> b, bool composite)
{
    if (b.size() < InstrumentImageBlock::HEADER_SIZE || b[0] != 0x1B || b[1] != 'U' ||
        b[2] != 'L' || b[7] != 'I' || b[8] != '1' || b[9] != '6')
        return ImgError::NOT_FORMAT;
    if (b[10] != 16)
        return {ImgError::HEADER, "unsupported depth"};
    const int first = b[16], last = b[17];
    if (last < first)
        return {ImgError::HEADER, "last slot before the first"};
    const size_t count = size_t(last - first + 1);
    const uint8_t* table = b.data() + InstrumentImageBlock::HEADER_SIZE;
    // The whole table must be present before an entry is read: slots 0 to 3 need 34 + 48 = 82
    // bytes.
    if (b.size() < InstrumentImageBlock::HEADER_SIZE + InstrumentImageBlock::ENTRY_SIZE * count)
        return ImgError::TRUNCATED;
    const uint16_t key = uint16_t(get_le16(b.data() + 12));
    out.transparent = b[11] ? 1 : 0;
    out.key = rgb565_expand(key);
    uint64_t budget = I16_DECODE_MAX_PIXELS;
    if (!composite) {
        out.first = uint16_t(first);
        out.count = uint16_t(count);
        for (size_t i = 0; i < count; ++i) {
            const Entry e = entry_at(table + InstrumentImageBlock::ENTRY_SIZE * i);
            // The delay is kept for an empty slot too; its picture stays empty.
            out.delay[size_t(first) + i] = e.delay;
            if (e.width != 0)
                if (ImgStatus s = read_frame(b, e, out.images[size_t(first) + i], budget); !s)
                    return s;
        }
        return {};
    }
    const Entry lead = entry_at(table);
    if (first != 0 || lead.width == 0)
        return {ImgError::NO_PICTURE, "the block has no frame 0"};
    DibImage base;
    if (ImgStatus s = read_frame(b, lead, base, budget); !s)
        return s;
    // Frame 0 is the picture the others are placed on, so its own stored position is dropped.
    base.set_x_ppm(0);
    base.set_y_ppm(0);
    if (count == 1) {
        out.first = 0;
        out.count = 1;
        out.delay[0] = lead.delay;
        out.images[0] = std::move(base);
        return {};
    }
    out.first = 1;
    out.count = uint16_t(count - 1);
    const uint64_t base_pixels = uint64_t(base.width()) * uint64_t(base.height());
    for (size_t i = 1; i < count; ++i) {
        const Entry e = entry_at(table + InstrumentImageBlock::ENTRY_SIZE * i);
        // Each later slot is charged for its copy of frame 0 as well as for its stored box. A
        // frame 0 of 1024 x 1024 takes 2^20 of the 2^27 pixels, so at most 127 later slots fit.
        if (base_pixels > budget)
            return {ImgError::TOO_LARGE, "the frames pass the decoding limit"};
        budget -= base_pixels;
        DibImage& shown = out.images[i];
        if (ImgStatus s = dib_duplicate(base, shown); !s)
            return s;
        out.delay[i] = e.delay;
        // An empty slot shows frame 0 unchanged.
        if (e.width == 0)
            continue;
        DibImage frame;
        if (ImgStatus s = read_frame(b, e, frame, budget); !s)
            return s;
        paint_over(shown, frame, e.x, e.y, key);
        shown.set_x_ppm(e.x);
        shown.set_y_ppm(e.y);
    }
    return {};
}

}  // namespace

ImgStatus i16_decode(ImageList& list, std::span<const uint8_t> block, bool composite)
{
    ImageList out;
    try {
        // Decoding goes into a local list, so frames read before an error are dropped with it and
        // the caller gets an empty list, not a partial one.
        if (ImgStatus s = decode(out, block, composite); !s) {
            list = ImageList{};
            return s;
        }
    } catch (const std::bad_alloc&) {
        list = ImageList{};
        return ImgError::NO_MEMORY;
    }
    list = std::move(out);
    return {};
}
