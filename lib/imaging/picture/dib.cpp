/*
 * Builds, checks, copies, crops and reads device-independent bitmaps held as one packed block:
 * header, then colour table or 16-bit masks, then padded rows. The header inside the block is the
 * source of truth; offsets, stride, size and colour count are cached beside it, and
 * dib_set_pointers derives them again after a block is copied or its header edited. New pictures
 * are assembled in a local image and moved into the destination at the end. The pixel functions
 * work on these cached fields, so they need a picture that has been through one of those steps.
 * The list functions apply the same operations to the occupied slots of an image list and add up
 * what it holds.
 */
#include "imaging/picture/dib.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "imaging/picture/dib_alloc.h"

namespace {

// Entries are stored here as red, green, blue; create() swaps them into the blue, green, red order
// of a bitmap's table.
std::array<std::array<uint8_t, 3>, 256> make_default_palette()
{
    std::array<std::array<uint8_t, 3>, 256> p{};
    static const uint8_t first16[16][3] = {
        {0, 0, 0},     {0, 0, 255},     {255, 0, 0},   {0, 255, 0},    {255, 0, 255}, {0, 255, 255},
        {255, 255, 0}, {255, 255, 255}, {85, 85, 85},  {255, 127, 0},  {127, 0, 255}, {255, 0, 127},
        {0, 255, 128}, {128, 255, 0},   {2, 128, 255}, {170, 170, 170}};
    for (int k = 0; k < 16; ++k)
        p[k] = {first16[k][0], first16[k][1], first16[k][2]};
    // A colour cube of six levels per channel in steps of 51, with blue changing fastest. For k =
    // 16 the divisions give 0, 2 and 4, so the entry is (255, 153, 51). The loop ends at 214
    // because k = 215 would be black, which entry 255 supplies.
    for (int k = 16; k <= 214; ++k) {
        p[k] = {uint8_t(255 - 51 * (k / 36)), uint8_t(255 - 51 * ((k / 6) % 6)),
                uint8_t(255 - 51 * (k % 6))};
    }
    // Multiples of 17 that the cube lacks: its levels are the multiples of 51, so 204, 153, 102
    // and 51 are left out here. The four ramps of ten fill entries 215 to 254.
    static const uint8_t ramp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    for (int i = 0; i < 10; ++i) {
        p[215 + i] = {ramp[i], 0, 0};
        p[225 + i] = {0, ramp[i], 0};
        p[235 + i] = {0, 0, ramp[i]};
        p[245 + i] = {ramp[i], ramp[i], ramp[i]};
    }
    p[255] = {0, 0, 0};
    return p;
}

bool depth_known(int bpp)
{
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Writes into the start of a block that must already hold a whole header. The height is stored as
// given and positive, which means bottom-up rows. clr_used goes into both colour-count fields,
// where 0 stands for a full table.
void write_header(DibBlock& block, int32_t width, int32_t height, int bpp, uint32_t compression,
                  uint32_t size_image, uint32_t clr_used)
{
    uint8_t* h = block.data();
    put_le32(h + DIB_BI_SIZE, DIB_HEADER_SIZE);
    put_le32(h + DIB_BI_WIDTH, uint32_t(width));
    put_le32(h + DIB_BI_HEIGHT, uint32_t(height));
    put_le16(h + DIB_BI_PLANES, 1);
    put_le16(h + DIB_BI_BITCOUNT, uint32_t(bpp));
    put_le32(h + DIB_BI_COMPRESSION, compression);
    put_le32(h + DIB_BI_SIZEIMAGE, size_image);
    put_le32(h + DIB_BI_XPELS, uint32_t(DIB_DEFAULT_PPM));
    put_le32(h + DIB_BI_YPELS, uint32_t(DIB_DEFAULT_PPM));
    put_le32(h + DIB_BI_CLRUSED, clr_used);
    put_le32(h + DIB_BI_CLRIMPORTANT, clr_used);
}

// Red, green and blue masks of RGB565 in the order BI_BITFIELDS expects, 12 bytes in all.
// dib_is_rgb565 recognises the format by the first of them.
void write_masks(uint8_t* p)
{
    put_le32(p, 0xF800);
    put_le32(p + 4, 0x07E0);
    put_le32(p + 8, 0x001F);
}

}  // namespace

// The table is built on the first call and shared from then on; the language makes the
// initialisation of a local static happen once even with several threads.
const std::array<std::array<uint8_t, 3>, 256>& default_palette()
{
    static const auto palette = make_default_palette();
    return palette;
}

// Rounds the row's bits up to whole 32-bit words. Five pixels of 24 bits are 120 bits: (120 + 31)
// / 32 = 4 words, so 16 bytes for 15 bytes of pixels. The product is formed in 64 bits because
// width times bpp can pass the 32-bit range.
int32_t dib_stride(int32_t width, int bpp)
{
    return int32_t(((int64_t(width) * bpp + 31) / 32) * 4);
}

namespace {

// A fresh block of `size` bytes, zeroed when `zero` is set.
ImgStatus dib_block_make(DibBlock& block, uint64_t size, bool zero)
{
    // Checked on the 64-bit value, before the cast to size_t below could cut it short.
    if (size > DIB_MAX_BLOCK)
        return ImgError::TOO_LARGE;
    try {
        DibBlock fresh;
        fresh.resize(size_t(size));
        if (zero && size > 0)
            std::memset(fresh.data(), 0, size_t(size));  // one call, not a byte loop
        // Swapping only after the allocation and clearing have succeeded keeps the caller's block
        // intact on every failure.
        block.swap(fresh);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    } catch (const std::length_error&) {
        // resize throws length_error instead of bad_alloc when the size is beyond what the
        // container can ever hold; callers see both as lack of memory.
        return ImgError::NO_MEMORY;
    }
    return {};
}

}  // namespace

ImgStatus dib_block_alloc(DibBlock& block, uint64_t size)
{
    return dib_block_make(block, size, true);
}

ImgStatus dib_block_alloc_uninit(DibBlock& block, uint64_t size)
{
    return dib_block_make(block, size, false);
}

// The limits of the library itself, whatever a caller allows. Zero and negative sides are refused,
// so a top-down bitmap with a negative height does not pass. The sides are bounded before their
// product is compared.
ImgStatus dib_size_status(int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return ImgError::WRONG_PICTURE;
    if (width > DIB_MAX_DIMENSION || height > DIB_MAX_DIMENSION ||
        uint64_t(width) * uint64_t(height) > DIB_MAX_PIXELS)
        return ImgError::TOO_LARGE;
    return {};
}

// Checks a size announced by picture data against the caller's limits, then against the library's
// own. A side below 1 counts as a bad header here, while dib_size_status calls it a wrong picture.
ImgStatus img_size_check(const ImgLimits& limits, int64_t width, int64_t height)
{
    if (width < 1 || height < 1)
        return ImgError::HEADER;
    if (width > limits.max_width || height > limits.max_height ||
        uint64_t(width) * uint64_t(height) > limits.max_pixels)
        return {ImgError::TOO_LARGE, std::to_string(width) + " x " + std::to_string(height)};
    return dib_size_status(width, height);
}

ImgStatus img_limits_check(const ImgLimits& limits, int64_t width, int64_t height, int bpp)
{
    // The size goes first, so that the byte count below is worked out from sides already known to
    // be in range. The picture is then weighed as one more image in the list described by the
    // limits.
    if (ImgStatus s = img_size_check(limits, width, height); !s)
        return s;
    return img_list_room_check(limits.list, ImgListAdd{.images = 1,
                                                       .width = uint64_t(width),
                                                       .height = uint64_t(height),
                                                       .bytes = dib_block_bytes(width, height, bpp),
                                                       .what = {}});
}

// Gives the size that dib_alloc_block would allocate, without allocating. A 10 x 2 picture of 8
// bits with entries = 0 takes the header, 256 * 4 = 1024 table bytes and two rows of 12 bytes. A
// side below 1 gives 0, and an entry count of 0 or beyond the depth counts as a full table.
uint64_t dib_block_bytes(int64_t width, int64_t height, int bpp, uint32_t entries)
{
    if (width < 1 || height < 1)
        return 0;
    uint64_t table = 0;
    if (bpp <= 8)
        table = 4 * uint64_t(entries == 0 || entries > (1u << bpp) ? 1u << bpp : entries);
    else if (bpp == 16)
        table = 12;
    const uint64_t stride = (uint64_t(width) * uint64_t(bpp) + 31) / 32 * 4;
    return DIB_HEADER_SIZE + table + stride * uint64_t(height);
}

namespace {

// Bytes as whole MiB: what pictures hold rounded up, a bound rounded down, so that what passes
// a bound never reads as equal to it.
std::string mib_up(uint64_t bytes)
{
    // The comparison adds 1 for any remainder: one byte over 1 MiB reads as "2 MiB", whereas
    // mib_down would show "1 MiB".
    return std::to_string(bytes / (uint64_t(1) << 20) + (bytes % (uint64_t(1) << 20) != 0)) +
           " MiB";
}

std::string mib_down(uint64_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

std::string images_word(uint64_t n)
{
    return std::to_string(n) + (n == 1 ? " image" : " images");
}

}  // namespace

// Tests three bounds in turn: number of images, bytes, and the dots of a picture with all images
// stacked vertically. Reaching a bound exactly is allowed; the first one exceeded decides the
// error and its text. Nothing is reserved, so the caller has to update the room itself after
// adding.
ImgStatus img_list_room_check(const ImgListRoom& room, const ImgListAdd& add)
{
    const std::string what = add.what.empty() ? images_word(add.images) : add.what;
    // The sum is widened to 64 bits so that it cannot wrap round to a small number and pass.
    if (uint64_t(room.images) + add.images > room.max_images)
        return {ImgError::TOO_MANY,
                room.images == 0 ? what + ", at most " + std::to_string(room.max_images) + " taken"
                                 : what + " beside " + std::to_string(room.images) + ", at most " +
                                       std::to_string(room.max_images) + " taken"};
    if (room.bytes + add.bytes > room.max_bytes)
        return {ImgError::TOO_LARGE,
                what + (add.images == 1 ? " holds " : " hold ") + mib_up(add.bytes) +
                    (room.bytes > 0 ? " beside the " + mib_up(room.bytes) + " before them" : "") +
                    ", more than a picture list takes; a list holds " + mib_down(room.max_bytes) +
                    " at most"};
    // The stacked picture is as wide as its widest image and as high as all of them together. A
    // negative width in the room counts as 0.
    const uint64_t w = std::max(uint64_t(std::max(room.width, 0)), add.width);
    const uint64_t h = room.height + add.height;
    // Dividing the bound avoids a product w * h that could overflow, and gives the same answer.
    // With max_dots = 1000 and w = 300 the quotient is 3, so h = 3 (900 dots) passes and h = 4
    // (1200 dots) fails. The test for w = 0 keeps the division valid.
    if (w != 0 && h > room.max_dots / w)
        return {ImgError::TOO_LARGE, images_word(room.images + add.images) + ", " +
                                         std::to_string(w) + " x " + std::to_string(h) +
                                         " dots one above the other, more than a picture list "
                                         "takes"};
    return {};
}

namespace {

// What a new picture block holds besides its header and colour table.
enum class DibFill {
    ZERO,   // every byte zero
    TAILS,  // the bytes of each row past its whole pixel bytes zero, the pixel bytes unset
    NONE,   // the rows unset: the caller clears the tails of the rows it writes
};

ImgStatus dib_alloc_block(DibImage& out, int32_t width, int32_t height, int bpp, uint32_t entries,
                          DibFill fill)
{
    // Common body of the dib_alloc functions. Everything is built in a separate image and moved to
    // out as the last step, so out keeps its former picture when any check or the allocation
    // fails.
    if (!depth_known(bpp))
        return ImgError::WRONG_PICTURE;
    if (ImgStatus s = dib_size_status(width, height); !s)
        return s;
    // Settles the entry count before sizes are derived from it: none above 8 bits, and a full
    // table for 0 or for more than the depth can index.
    if (bpp > 8)
        entries = 0;
    else if (entries == 0 || entries > (1u << bpp))
        entries = 1u << bpp;
    const uint64_t table = bpp <= 8 ? uint64_t(entries) * 4 : (bpp == 16 ? 12 : 0);
    const uint64_t stride = uint64_t(dib_stride(width, bpp));
    const uint64_t size = DIB_HEADER_SIZE + table + stride * uint64_t(height);
    DibImage fresh;
    if (ImgStatus s = dib_block_make(fresh.packed, size, fill == DibFill::ZERO); !s)
        return s;
    // A full table is written as 0 and a shorter one as its length: at 8 bits, 256 entries give 0
    // and 16 entries give 16. dib_set_pointers reads both forms back to the same count.
    const uint32_t clr_used = (bpp <= 8 && entries < (1u << bpp)) ? entries : 0;
    write_header(fresh.packed, width, height, bpp, bpp == 16 ? DIB_BI_BITFIELDS : DIB_BI_RGB,
                 uint32_t(stride * uint64_t(height)), clr_used);
    uint8_t* table_at = fresh.packed.data() + DIB_HEADER_SIZE;
    if (bpp == 16)
        write_masks(table_at);
    // The allocation cleared nothing in these modes, so the table is zeroed separately; callers
    // may then rely on black entries until they fill them.
    if (fill != DibFill::ZERO && bpp <= 8)
        std::memset(table_at, 0, size_t(table));
    // What dib_set_pointers would read back from the header just written.
    fresh.palette_offset = DIB_HEADER_SIZE;
    fresh.bits_offset = uint32_t(DIB_HEADER_SIZE + table);
    fresh.colours = bpp <= 8 ? entries : (bpp == 16 ? 65536u : 16777216u);
    fresh.stride = int32_t(stride);
    fresh.size = int32_t(size);
    // Has to come after the fields are set, since the tail clearing works from the stride and the
    // storage rows.
    if (fill == DibFill::TAILS)
        dib_clear_row_tails(fresh, 0, height);
    out = std::move(fresh);
    return {};
}

}  // namespace

ImgStatus dib_alloc(DibImage& out, int32_t width, int32_t height, int bpp, uint32_t entries)
{
    return dib_alloc_block(out, width, height, bpp, entries, DibFill::ZERO);
}

// The caller has to write each whole pixel byte before reading it. Only header, table and row
// tails have defined contents on return.
ImgStatus dib_alloc_uninit(DibImage& out, int32_t width, int32_t height, int bpp, uint32_t entries)
{
    return dib_alloc_block(out, width, height, bpp, entries, DibFill::TAILS);
}

// Suited to a caller that writes rows one by one: it pairs each with dib_clear_row_tails, called
// before the row's pixels are written when the last byte is only partly used.
ImgStatus dib_alloc_rows_unset(DibImage& out, int32_t width, int32_t height, int bpp,
                               uint32_t entries)
{
    return dib_alloc_block(out, width, height, bpp, entries, DibFill::NONE);
}

// Rows are counted in storage order. Call this before writing pixels of 1 or 4 bits: in a 1-bit
// row of 10 pixels one byte is whole, so the tail begins at byte 1, which also holds pixels 8 and
// 9.
void dib_clear_row_tails(DibImage& dib, int first, int count)
{
    // Everything of a row past its whole pixel bytes: the padding, and the partial last byte
    // of a 1- or 4-bit row that a decoder may fill bit by bit.
    const size_t used = size_t(uint64_t(dib.width()) * uint64_t(dib.bpp()) / 8);
    const size_t stride = size_t(dib.stride);
    // A row without a tail has to leave here, because tail - 1 below would wrap round for a tail
    // of 0.
    if (used >= stride || count <= 0)
        return;
    // Rows are padded to whole 32-bit words: a tail is 1 to 4 bytes, and the four stores at
    // 0, (tail - 1) / 2, tail / 2 and tail - 1 reach each of them, which costs less than a
    // call to memset for every row.
    const size_t tail = stride - used;
    // For a tail of 4 the offsets are 0, 1, 2, 3; for 3 they are 0, 1, 1, 2; for 1 all four are 0.
    // Repeated stores are harmless and no branch on the length is needed.
    const size_t second = (tail - 1) / 2, third = tail / 2, last = tail - 1;
    uint8_t* row = dib.storage_row(first) + used;
    for (int r = 0; r < count; ++r, row += stride) {
        row[0] = 0;
        row[second] = 0;
        row[third] = 0;
        row[last] = 0;
    }
}

namespace {

// The body of dib_create; the pixel rows are left unset unless `zero` is set.
ImgStatus create(DibImage& dib, int32_t width, int32_t height, int bpp, const DibImage* model,
                 bool zero)
{
    // Unlike the dib_alloc functions, the target is emptied first and stays empty on failure. A
    // model that is the same object as the target is therefore empty by the next line and counts
    // as no model.
    dib_free(dib);
    if (model && model->empty())
        model = nullptr;
    // Depth 0 asks for the model's depth; without a usable model it stays 0 and is refused by the
    // next check.
    if (bpp == 0 && model)
        bpp = model->bpp();
    if (!depth_known(bpp))
        return ImgError::WRONG_PICTURE;
    if (ImgStatus s = dib_size_status(width, height); !s)
        return s;
    uint32_t colours = 0;
    if (bpp <= 8) {
        colours = 1u << bpp;
        // The table is as long as the model's, capped by the new depth: a 256-entry model gives 16
        // entries at 4 bits, and a 16-entry model gives 16 at 8 bits. A true-colour model has a
        // huge colour count and so yields a full table.
        if (model && model->colours >= 1)
            colours = std::min(model->colours, colours);
    }
    const uint64_t table = bpp <= 8 ? uint64_t(colours) * 4 : (bpp == 16 ? 12 : 0);
    const uint64_t stride = uint64_t(dib_stride(width, bpp));
    const uint64_t size = DIB_HEADER_SIZE + table + stride * uint64_t(height);
    DibImage fresh;
    if (ImgStatus s = dib_block_make(fresh.packed, size, zero); !s)
        return s;
    // The entry count is written out even for a full table, so an 8-bit picture with 256 entries
    // stores 256 here, not 0 as dib_alloc does.
    write_header(fresh.packed, width, height, bpp, bpp == 16 ? DIB_BI_BITFIELDS : DIB_BI_RGB,
                 uint32_t(stride * uint64_t(height)), colours);
    uint8_t* table_at = fresh.packed.data() + DIB_HEADER_SIZE;
    if (bpp <= 8) {
        // Zero for a model above 8 bits, which has no table to copy; its place is then taken by
        // white and black at 1 bit or by the default palette at 4 and 8 bits.
        const uint32_t model_entries = model ? dib_table_entries(*model) : 0;
        const auto& def = default_palette();
        for (uint32_t i = 0; i < colours; ++i) {
            uint8_t* e = table_at + 4 * i;
            if (i < model_entries) {
                std::memcpy(e, model->palette() + 4 * i, 4);
            } else if (bpp == 1) {
                const uint8_t v = i == 0 ? 255 : 0;
                e[0] = e[1] = e[2] = v;
                e[3] = 0;
            } else {
                e[0] = def[i][2];
                e[1] = def[i][1];
                e[2] = def[i][0];
                e[3] = 0;
            }
        }
    } else if (bpp == 16) {
        write_masks(table_at);
    }
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;
    dib = std::move(fresh);
    return {};
}

}  // namespace

ImgStatus dib_create(DibImage& dib, int32_t width, int32_t height, int bpp, const DibImage* model)
{
    return create(dib, width, height, bpp, model, true);
}

// Passes depth 0, so the result takes both depth and table from the model; an empty model leads to
// WRONG_PICTURE. The pixel rows, their padding included, are the caller's to fill.
ImgStatus dib_create_rows_unset(DibImage& dib, int32_t width, int32_t height, const DibImage& model)
{
    return create(dib, width, height, 0, &model, false);
}

// Resets the block and its cached fields together, so no offset or size outlives the bytes it
// described.
void dib_free(DibImage& dib)
{
    dib = DibImage{};
}

// Validates the header in the block and derives the cached fields from it. They are assigned only
// after all checks have passed, so a failure leaves them as they were. Needed after each change to
// the width, height, depth or table length in the header.
ImgStatus dib_set_pointers(DibImage& dib)
{
    DibBlock& b = dib.packed;
    if (b.size() < DIB_HEADER_SIZE)
        return ImgError::HEADER;
    const uint32_t bi_size = get_le32(b.data() + DIB_BI_SIZE);
    // The header may be longer than the basic one but must lie within the block, as the table
    // offset is counted from its end.
    if (bi_size < DIB_HEADER_SIZE || bi_size > b.size())
        return ImgError::HEADER;
    const int32_t width = int32_t(get_le32(b.data() + DIB_BI_WIDTH));
    const int32_t height = int32_t(get_le32(b.data() + DIB_BI_HEIGHT));
    const int bpp = get_le16(b.data() + DIB_BI_BITCOUNT);
    const uint32_t compression = get_le32(b.data() + DIB_BI_COMPRESSION);
    const uint32_t clr_used = get_le32(b.data() + DIB_BI_CLRUSED);
    if (!depth_known(bpp))
        return ImgError::HEADER;
    // A side below 1 is here the fault of the header being read, so WRONG_PICTURE is turned into
    // HEADER; TOO_LARGE is passed on.
    if (ImgStatus s = dib_size_status(width, height); !s)
        return s.error == ImgError::TOO_LARGE ? s : ImgStatus(ImgError::HEADER);
    // Run-length coding is tied to its one depth, and bit fields to 16 or 32 bits; any other
    // pairing is a bad header.
    switch (compression) {
    case DIB_BI_RGB: break;
    case DIB_BI_RLE8:
        if (bpp != 8)
            return ImgError::HEADER;
        break;
    case DIB_BI_RLE4:
        if (bpp != 4)
            return ImgError::HEADER;
        break;
    case DIB_BI_BITFIELDS:
        if (bpp != 16 && bpp != 32)
            return ImgError::HEADER;
        break;
    default: return ImgError::HEADER;
    }
    uint64_t offset = bi_size;
    uint32_t colours;
    if (bpp <= 8) {
        if (clr_used > (1u << bpp))
            return ImgError::HEADER;
        // A stored count of 0 means a full table: at 8 bits that puts the pixels 1024 bytes after
        // the header, while a count of 16 puts them 64 bytes after it.
        colours = clr_used ? clr_used : (1u << bpp);
        offset += uint64_t(colours) * 4;
    } else {
        colours = bpp == 16 ? 65536u : 16777216u;
        // With the basic header the three masks follow it and push the pixels 12 bytes on. Longer
        // headers carry the masks within themselves, so nothing is added.
        if (bi_size == DIB_HEADER_SIZE && compression == DIB_BI_BITFIELDS)
            offset += 12;
    }
    if (offset > b.size())
        return ImgError::HEADER;
    const uint64_t stride = uint64_t(dib_stride(width, bpp));
    const uint64_t size_image = stride * uint64_t(height);
    const uint64_t size = offset + size_image;
    if (size > DIB_MAX_BLOCK)
        return ImgError::TOO_LARGE;
    const bool rle = compression == DIB_BI_RLE8 || compression == DIB_BI_RLE4;
    // For run-length data the computed size is that of the unpacked rows, and the block can
    // rightly be shorter. Only plain rows must be present in full.
    if (!rle && size > b.size())
        return ImgError::TRUNCATED;
    // The stored image size is replaced by the computed one, so the header agrees with the stride
    // whatever the data claimed.
    put_le32(b.data() + DIB_BI_SIZEIMAGE, uint32_t(size_image));
    dib.palette_offset = bi_size;
    dib.bits_offset = uint32_t(offset);
    dib.colours = colours;
    dib.stride = int32_t(stride);
    dib.size = int32_t(size);
    return {};
}

// The destination is emptied before the copy and remains empty on failure. Copying a picture onto
// itself changes nothing and fails only when it is empty.
ImgStatus dib_duplicate(const DibImage& src, DibImage& dst)
{
    if (&src == &dst)
        return src.empty() ? ImgStatus(ImgError::NO_PICTURE) : ImgStatus();
    DibImage fresh;
    // Takes over the old block before dst is freed, so that its memory can be used again below.
    fresh.packed.swap(dst.packed);
    dib_free(dst);
    if (src.empty())
        return ImgError::NO_PICTURE;
    // Copies the picture's computed size and drops spare bytes behind it. The whole block is taken
    // when that size is unset or larger than the block, as can happen with run-length data.
    const size_t n = src.size > 0 && size_t(src.size) <= src.packed.size() ? size_t(src.size)
                                                                           : src.packed.size();
    // The block dst held serves again when it is large enough and not much larger: a picture
    // copied anew into the same record, frame after frame, then asks for no new memory.
    if (fresh.packed.capacity() >= n && fresh.packed.capacity() / 2 <= n)
        fresh.packed.resize(n);
    else if (ImgStatus s = dib_block_alloc_uninit(fresh.packed, n); !s)
        return s;
    std::memcpy(fresh.packed.data(), src.packed.data(), n);
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;
    dst = std::move(fresh);
    return {};
}

namespace {

// Crops a picture of whole bytes per pixel within its own block: the w x h box whose top-left
// pixel is (x0, y1 - h + 1). Each kept row moves to a lower address, bottom row first, so
// that no row is overwritten before it moved; the block keeps its capacity.
ImgStatus crop_within(DibImage& dib, int32_t x0, int32_t y1, int32_t w, int32_t h)
{
    // Works only for 8 bits and more, where a pixel starts on a byte boundary, and for a box
    // already checked to lie inside the picture.
    const size_t n = size_t(dib.bpp() / 8), row_bytes = size_t(w) * n;
    const size_t old_stride = size_t(dib.stride), stride = size_t(dib_stride(w, dib.bpp()));
    // Rows are stored bottom-up while y counts from the top: with a height of 10 and y1 = 7 the
    // box's bottom row is storage row 2.
    const int32_t first = dib.height() - 1 - y1;  // storage row of the box's bottom row
    uint8_t* bits = dib.bits();
    for (int32_t i = 0; i < h; ++i) {
        uint8_t* out = bits + size_t(i) * stride;
        // Source and target of one row may overlap, for instance when only columns are cut, hence
        // memmove.
        std::memmove(out, bits + size_t(first + i) * old_stride + size_t(x0) * n, row_bytes);
        std::memset(out + row_bytes, 0, stride - row_bytes);
    }
    // Shrinks the block first, then edits the header and derives the fields again; header and
    // table stay where they are, so bits_offset is still valid here.
    dib.packed.resize(size_t(dib.bits_offset) + stride * size_t(h));
    put_le32(dib.packed.data() + DIB_BI_WIDTH, uint32_t(w));
    put_le32(dib.packed.data() + DIB_BI_HEIGHT, uint32_t(h));
    return dib_set_pointers(dib);
}

}  // namespace

ImgStatus dib_crop(const DibImage& src, DibImage& dst, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1)
{
    // Coordinates are inclusive and y counts from the top. With an empty source the destination is
    // emptied as well.
    if (src.empty()) {
        dib_free(dst);
        return ImgError::NO_PICTURE;
    }
    const int32_t width = src.width(), height = src.height();
    // A box that is reversed or reaches outside is not clipped: the whole picture is copied
    // instead. dib_crop_in_place clamps its box before it calls here.
    if (x0 < 0 || y0 < 0 || x1 < x0 || y1 < y0 || x1 >= width || y1 >= height)
        return dib_duplicate(src, dst);
    const int bpp = src.bpp();
    const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
    // Pictures of 1 and 4 bits take the path below even in place, since their pixels may have to
    // shift within bytes.
    if (&src == &dst && bpp >= 8)
        return crop_within(dst, x0, y1, w, h);
    const int32_t stride = dib_stride(w, bpp);
    DibImage fresh;
    const uint64_t size = uint64_t(src.bits_offset) + uint64_t(stride) * uint64_t(h);
    // Releases the old destination before asking for the new block, which lowers the peak memory.
    // When source and destination are the same, the picture must survive until the final move, and
    // so also survives a failure.
    if (&src != &dst)
        dib_free(dst);
    // The zeroed block matters: the 1- and 4-bit loops only OR bits in, and the padding is not
    // written again.
    if (ImgStatus s = dib_block_alloc(fresh.packed, size); !s)
        return s;
    // Everything before the pixels is copied, so a longer header, the table or the masks carry
    // over; only width and height are then changed.
    std::memcpy(fresh.packed.data(), src.packed.data(), src.bits_offset);
    put_le32(fresh.packed.data() + DIB_BI_WIDTH, uint32_t(w));
    put_le32(fresh.packed.data() + DIB_BI_HEIGHT, uint32_t(h));
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* in = src.row(y0 + i);
        uint8_t* out = fresh.row(i);
        if (bpp == 1) {
            for (int32_t j = 0; j < w; ++j) {
                const int32_t sx = x0 + j;
                // The leftmost pixel is the highest bit. Source column 10 is bit 0x20 of byte 1;
                // with x0 = 10 it lands in bit 0x80 of byte 0.
                if (in[sx >> 3] & (0x80 >> (sx & 7)))
                    out[j >> 3] |= uint8_t(0x80 >> (j & 7));
            }
        } else if (bpp == 4) {
            for (int32_t j = 0; j < w; ++j) {
                const int32_t sx = x0 + j;
                // Even columns are the high half of a byte. With x0 = 3 the first pixel comes from
                // the low half of byte 1 and goes to the high half of byte 0.
                const uint8_t v = (sx & 1) ? (in[sx >> 1] & 0x0F) : (in[sx >> 1] >> 4);
                out[j >> 1] |= (j & 1) ? v : uint8_t(v << 4);
            }
        } else {
            const int bytes = bpp / 8;
            std::memcpy(out, in + size_t(x0) * bytes, size_t(w) * bytes);
        }
    }
    dst = std::move(fresh);
    return {};
}

// The box is clamped to the picture first. One lying wholly outside ends up reversed, such as x0 =
// 12 with x1 clamped to 9 in a picture 10 wide; dib_crop then leaves the picture whole and reports
// success.
ImgStatus dib_crop_in_place(DibImage& dib, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    if (dib.empty())
        return ImgError::NO_PICTURE;
    const int32_t width = dib.width(), height = dib.height();
    if (x0 == 0 && y0 == 0 && x1 == width - 1 && y1 == height - 1)
        return {};
    x1 = std::min(x1, width - 1);
    y1 = std::min(y1, height - 1);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    return dib_crop(dib, dib, x0, y0, x1, y1);
}

// Clears pixels and padding but not the table, so a palette picture shows entry 0 afterwards,
// whatever colour that is.
void dib_clear(DibImage& dib)
{
    if (dib.empty())
        return;
    std::memset(dib.bits(), 0, size_t(dib.size) - dib.bits_offset);
}

// Returns 0 for an empty picture and for depths above 8 bits, although their colours field is not
// 0. Loops over the table and the bounds checks of the entry functions rely on this.
uint32_t dib_table_entries(const DibImage& dib)
{
    if (dib.empty() || dib.bpp() > 8)
        return 0;
    return dib.colours;
}

BgrTriple dib_palette_entry(const DibImage& dib, uint32_t i)
{
    if (i >= dib_table_entries(dib))
        return BgrTriple{};
    const uint8_t* e = dib.palette() + 4 * size_t(i);
    return BgrTriple{e[0], e[1], e[2]};
}

// An index beyond the table is ignored; the table does not grow. The fourth byte of an entry is
// reserved and set to 0.
void dib_set_palette_entry(DibImage& dib, uint32_t i, BgrTriple colour)
{
    if (i >= dib_table_entries(dib))
        return;
    uint8_t* e = dib.palette() + 4 * size_t(i);
    e[0] = colour.b;
    e[1] = colour.g;
    e[2] = colour.r;
    e[3] = 0;
}

// Returns the raw stored value: a table index up to 8 bits, otherwise the pixel's bytes with the
// first one lowest. Coordinates are not checked; dib_pixel does that before calling.
uint32_t dib_get_index(const DibImage& dib, int32_t x, int32_t y)
{
    const uint8_t* row = dib.row(y);
    switch (dib.bpp()) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return get_le16(row + 2 * size_t(x));
    case 24: {
        const uint8_t* p = row + 3 * size_t(x);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    }
    case 32: return get_le32(row + 4 * size_t(x));
    default: return 0;
    }
}

// Changes one pixel and keeps those sharing its byte. At 1 bit any nonzero value sets the pixel;
// at 4 bits only the low four bits count: value 0x0A at x = 3 turns byte 1 from 0x57 into 0x5A.
void dib_row_put_index(uint8_t* row, int bpp, int32_t x, uint32_t value)
{
    switch (bpp) {
    case 1: {
        const uint8_t mask = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = uint8_t((row[x >> 3] & ~mask) | (value ? mask : 0));
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (value & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (value & 0x0F) << 4);
        break;
    case 8: row[x] = uint8_t(value); break;
    case 16: put_le16(row + 2 * size_t(x), value); break;
    case 24: {
        uint8_t* p = row + 3 * size_t(x);
        p[0] = uint8_t(value);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value >> 16);
        break;
    }
    case 32: put_le32(row + 4 * size_t(x), value); break;
    default: break;
    }
}

void dib_put_index(DibImage& dib, int32_t x, int32_t y, uint32_t value)
{
    dib_row_put_index(dib.row(y), dib.bpp(), x, value);
}

// Outside the picture the result is 0, which cannot be told apart from a black pixel. 16-bit
// values are expanded as RGB565 without a look at the masks.
ColorRef dib_pixel(const DibImage& dib, int32_t x, int32_t y)
{
    if (dib.empty() || x < 0 || y < 0 || x >= dib.width() || y >= dib.height())
        return 0;
    const uint32_t v = dib_get_index(dib, x, y);
    switch (dib.bpp()) {
    case 1:
    case 4:
    case 8: return colorref_of(dib_palette_entry(dib, v));
    case 16: return colorref_of(rgb565_expand(uint16_t(v)));
    case 24: return rgb_colorref(uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    // The first byte in memory is the lowest of v and is skipped; blue, green and red are the
    // three above it.
    case 32: return rgb_colorref(uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8));
    default: return 0;
    }
}

void dib_set_pixel(DibImage& dib, int32_t x, int32_t y, ColorRef colour)
{
    if (dib.empty() || x < 0 || y < 0 || x >= dib.width() || y >= dib.height())
        return;
    const BgrTriple c = bgr_of(colour);
    const int bpp = dib.bpp();
    // In a palette picture the first entry that matches exactly is used. There is no search for a
    // near colour: without a match the pixel keeps its value.
    if (bpp <= 8) {
        const uint32_t n = dib_table_entries(dib);
        for (uint32_t i = 0; i < n; ++i) {
            if (dib_palette_entry(dib, i) == c) {
                dib_put_index(dib, x, y, i);
                return;
            }
        }
        return;
    }
    if (bpp == 16)
        dib_put_index(dib, x, y, rgb565_pack(c));
    else if (bpp == 24)
        dib_put_index(dib, x, y, uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16);
}

void imglist_free(ImageList& list)
{
    list = ImageList{};
}

// Images keep their slot numbers, and empty slots in the range are passed over. If one copy fails,
// those already made are released, so the destination is either complete or empty.
ImgStatus imglist_copy(const ImageList& src, ImageList& dst)
{
    if (&src == &dst)
        return {};
    imglist_free(dst);
    // The end is capped at the slot array, so that first + count cannot lead past it.
    const int end = std::min<int>(int(src.first) + int(src.count), IMGLIST_SLOTS);
    for (int slot = src.first; slot < end; ++slot) {
        if (src.images[slot].empty())
            continue;
        if (ImgStatus s = dib_duplicate(src.images[slot], dst.images[slot]); !s) {
            imglist_free(dst);
            return s;
        }
        dst.delay[slot] = src.delay[slot];
    }
    dst.current = src.current;
    dst.current_delay = src.current_delay;
    dst.count = src.count;
    dst.first = src.first;
    dst.transparent = src.transparent;
    dst.key = src.key;
    dst.source_key = src.source_key;
    return {};
}

// Gives the largest sides and the sums over the images present, all 0 when there are none. Each
// output pointer may be null when its value is not wanted.
void imglist_extent(const ImageList& list, int32_t* max_width, int32_t* max_height,
                    int32_t* total_width, int32_t* total_height)
{
    int32_t mw = 0, mh = 0, tw = 0, th = 0;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[slot];
        if (d.empty())
            continue;
        mw = std::max(mw, d.width());
        mh = std::max(mh, d.height());
        tw += d.width();
        th += d.height();
    }
    if (max_width)
        *max_width = mw;
    if (max_height)
        *max_height = mh;
    if (total_width)
        *total_width = tw;
    if (total_height)
        *total_height = th;
}

// Adds up what img_list_room_check compares with its bounds: whole blocks with header and table,
// the widest image and the stacked height. The bounds in the result keep their default values.
ImgListRoom imglist_room(const ImageList& list)
{
    ImgListRoom room;
    const int end = std::min<int>(int(list.first) + int(list.count), IMGLIST_SLOTS);
    for (int slot = list.first; slot < end; ++slot) {
        const DibImage& d = list.images[size_t(slot)];
        if (d.empty())
            continue;
        room.bytes += d.packed.size();
        room.width = std::max(room.width, d.width());
        room.height += uint64_t(d.height());
        ++room.images;
    }
    return room;
}

bool dib_is_rgb565(const DibImage& dib)
{
    if (dib.empty() || dib.bpp() != 16 || dib.compression() != DIB_BI_BITFIELDS)
        return false;
    const uint32_t bi_size = dib.header_u32(DIB_BI_SIZE);
    // The red mask is at the same distance from the start with either header form: right behind
    // the basic header, or within a longer one, which must then have at least four more bytes.
    const uint32_t at = bi_size == DIB_HEADER_SIZE ? dib.palette_offset : DIB_HEADER_SIZE;
    if (bi_size != DIB_HEADER_SIZE && bi_size < DIB_HEADER_SIZE + 4)
        return false;
    // The red mask alone decides: RGB555 has 0x7C00 there. The green and blue masks are not looked
    // at.
    return dib.header_u32(at) == 0xF800;
}

// Writes 3 * width bytes of blue, green, red to out, without padding. The row is numbered in
// storage order, not from the top, and run-length data is not unpacked.
void dib_row_to_bgr(const DibImage& dib, int r, uint8_t* out, bool read_555)
{
    const uint8_t* row = dib.storage_row(r);
    const int32_t w = dib.width();
    const int bpp = dib.bpp();
    if (bpp <= 8) {
        const uint32_t n = dib_table_entries(dib);
        const uint8_t* table = dib.palette();
        for (int32_t x = 0; x < w; ++x) {
            uint32_t i;
            if (bpp == 8)
                i = row[x];
            else if (bpp == 4)
                i = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
            else
                i = (row[x >> 3] >> (7 - (x & 7))) & 1;
            uint8_t* o = out + 3 * std::size_t(x);
            // A pixel may hold an index beyond a short table, say 20 with 16 entries; it becomes
            // black instead of reading past the table.
            if (i < n) {
                o[0] = table[4 * i];
                o[1] = table[4 * i + 1];
                o[2] = table[4 * i + 2];
            } else {
                o[0] = o[1] = o[2] = 0;
            }
        }
    } else if (bpp == 16) {
        // With read_555 a 16-bit picture counts as RGB555 unless its masks say RGB565; without it
        // the row is read as RGB565 in either case. Decided once per row, as the masks hold for
        // the whole picture.
        const bool as_555 = read_555 && !dib_is_rgb565(dib);
        for (int32_t x = 0; x < w; ++x) {
            const uint16_t v = get_le16(row + 2 * std::size_t(x));
            const BgrTriple c = as_555 ? rgb555_expand(v) : rgb565_expand(v);
            uint8_t* o = out + 3 * std::size_t(x);
            o[0] = c.b;
            o[1] = c.g;
            o[2] = c.r;
        }
    } else if (bpp == 24) {
        std::memcpy(out, row, 3 * std::size_t(w));
    } else if (bpp == 32) {
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(out + 3 * std::size_t(x), row + 4 * std::size_t(x) + 1, 3);
    }
}
