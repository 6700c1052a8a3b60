/*
 * Packs the frames of an image list into one instrument block: a header, a table with one entry
 * per slot, then the pixel data in slot order. i16_encode hands the list to build, which tests the
 * frames before it writes anything, lays down a zeroed header and table, and then fills each entry
 * while its rows are appended. Rows are stored raw or run-length coded, as the mode and the saving
 * decide. The result grows in a local vector and reaches the caller's block once it is complete.
 */
#include "imaging/formats/i16_block.h"

#include <algorithm>
#include <new>
#include <vector>

#include "imaging/picture/byteio.h"
#include "imaging/picture/dib_alloc.h"

namespace {

constexpr uint8_t SIGNATURE[10] = {0x1B, 'U', 'L', 0, 0, 0, 0, 'I', '1', '6'};

// The frame's rows from the top as RGB565 bytes, low byte first: the picture's own rows.
void raw_rows(const DibImage& d, std::vector<uint8_t>& out)
{
    const size_t bytes = size_t(d.width()) * 2;
    for (int32_t y = 0; y < d.height(); ++y)
        out.insert(out.end(), d.row(y), d.row(y) + bytes);
}

ImgStatus build(const ImageList& list, int rle_mode, std::vector<uint8_t>& out)
{
    const int first = list.first;
    const int count = list.count;
    const DibImage& lead = list.images[0];
    if (first + count > IMGLIST_SLOTS)
        return ImgError::WRONG_PICTURE;
    if (count < 1 || lead.empty() || list.images[first].empty())
        return ImgError::NO_PICTURE;
    // An upper bound for the finished block, since a coded frame is kept only when it is smaller
    // than its raw rows; it is summed in 64 bits, whatever the width of size_t.
    uint64_t estimate =
        InstrumentImageBlock::HEADER_SIZE + InstrumentImageBlock::ENTRY_SIZE * uint64_t(count);
    for (int s = first; s < first + count; ++s) {
        const DibImage& d = list.images[s];
        if (d.empty())
            continue;
        if (d.bpp() != 16 || !dib_is_rgb565(d))
            return {ImgError::WRONG_PICTURE, "frames must be RGB565 pictures"};
        estimate += uint64_t(d.width()) * uint64_t(d.height()) * 2;
    }
    // Slot 0 gives the header its size even when first is above 0, and then the loop has not
    // looked at it.
    if (lead.bpp() != 16)
        return {ImgError::WRONG_PICTURE, "frames must be RGB565 pictures"};
    // The frames after the first are mostly coded: what the 24-bit offsets bound is the coded
    // block, checked frame by frame below.
    out.reserve(size_t(std::min<uint64_t>(estimate, InstrumentImageBlock::MAX_OFFSET + 1)));
    out.assign(InstrumentImageBlock::HEADER_SIZE + InstrumentImageBlock::ENTRY_SIZE * size_t(count),
               0);
    uint8_t* h = out.data();
    std::copy(std::begin(SIGNATURE), std::end(SIGNATURE), h);
    h[10] = 16;
    h[11] = list.transparent ? 1 : 0;
    put_le16(h + 12, rgb565_pack(list.key));
    h[16] = uint8_t(first);
    h[17] = uint8_t(first + count - 1);
    put_le16(h + 18, uint32_t(lead.width()));
    put_le16(h + 20, uint32_t(lead.height()));

    std::vector<uint8_t> coded;
    for (int i = 0; i < count; ++i) {
        const DibImage& d = list.images[first + i];
        if (d.empty())
            continue;  // an entry of zeros
        const size_t offset = out.size();
        if (offset > InstrumentImageBlock::MAX_OFFSET)
            return {ImgError::TOO_LARGE, "the block passes its 24-bit offsets"};
        // Taken anew for each frame, because appending the previous frame's rows may have moved
        // the vector's storage.
        uint8_t* e = out.data() + InstrumentImageBlock::HEADER_SIZE +
                     InstrumentImageBlock::ENTRY_SIZE * size_t(i);
        const int32_t w = d.width(), ht = d.height();
        put_le16(e, uint32_t(w));
        put_le16(e + 2, uint32_t(ht));
        e[4] = uint8_t(offset);
        e[5] = uint8_t(offset >> 8);
        e[6] = uint8_t(offset >> 16);
        // Bit 7 is left clear for the coded flag set below, so a delay of 130 is stored as 2.
        e[7] = uint8_t(list.delay[size_t(first + i)] & 0x7F);
        put_le16(e + 8, uint32_t(d.x_ppm()) & 0xFFFF);
        put_le16(e + 10, uint32_t(d.y_ppm()) & 0xFFFF);
        const size_t row_bytes = size_t(w) * 2, raw = row_bytes * size_t(ht);
        const bool attempt =
            i > 0 && (rle_mode == RLE_ALWAYS || (rle_mode == RLE_AUTO && row_bytes / 2 > 2));
        bool keep = false;
        if (attempt) {
            coded.clear();
            // Coding stops as soon as it reaches the raw size, which can no longer pass the test
            // below. With raw 200 the limit is 180: 179 coded bytes are kept, 180 are not.
            for (int32_t y = 0; y < ht && coded.size() < raw; ++y)
                imgblock_rle_row(d.row(y), size_t(w), 2, coded);
            keep = coded.size() < raw - raw / 10;
        }
        if (keep) {
            out[InstrumentImageBlock::HEADER_SIZE + InstrumentImageBlock::ENTRY_SIZE * size_t(i) +
                7] |= 0x80;
            out.insert(out.end(), coded.begin(), coded.end());
        } else {
            raw_rows(d, out);
        }
    }
    return {};
}

}  // namespace

ImgStatus i16_encode(const ImageList& list, EncodedBlock& block, int rle_mode)
{
    std::vector<uint8_t> out;
    try {
        if (ImgStatus s = build(list, rle_mode, out); !s)
            return s;
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    block.data = std::move(out);
    block.length = int32_t(block.data.size());
    block.row_bytes = 0;
    block.header_offset = 0;
    block.data_offset =
        InstrumentImageBlock::HEADER_SIZE + InstrumentImageBlock::ENTRY_SIZE * size_t(list.count);
    return {};
}
