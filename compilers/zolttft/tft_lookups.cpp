/*
 * Reads back what was stored in the image: one function finds a resource's bytes through the
 * resource table, the other turns a glyph block into the measurements expressions need. Neither
 * changes the image.
 */
#include "zolttft/tft_lookups.h"

#include <algorithm>

#include "zolttft/tft_resources.h"
#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"

namespace {

}  // namespace

bool tft_font_from_block(std::span<const uint8_t> b, ExprFont& font)
{
    // All size checks come before the first write, so font is untouched when this returns false.
    if (b.size() < ImageBlock::HEADER_SIZE || b[17] < b[16])
        return false;
    const size_t palette = (b[10] == 4 || b[10] == 8) ? size_t(b[13] ? b[13] : 256) * 2 : 0;
    const size_t codes = size_t(b[17] - b[16] + 1);
    const size_t entries = ImageBlock::HEADER_SIZE + palette;
    if (b.size() < entries + ImageBlock::ENTRY_SIZE * codes)
        return false;
    font.first = b[16];
    font.last = b[17];
    font.height = int(get_le16(b.data() + 20));
    font.widths.clear();
    // Widths are kept as bytes, so a 16-bit entry width of 300 is held at 255 instead of wrapping
    // to 44.
    for (size_t i = 0; i < codes; ++i)
        font.widths.push_back(uint8_t(
            std::min<uint32_t>(get_le16(b.data() + entries + ImageBlock::ENTRY_SIZE * i), 255)));
    return true;
}

std::span<const uint8_t> tft_resource_lookup(const CompileContext& ctx, int32_t kind,
                                             int32_t number, int32_t page)
{
    // A negative page stands for the current one.
    if (page < 0)
        page = ctx.current_page;
    if (number < 0 || number > 255 || page < 0 || page > 15)
        return {};
    if (page > 0 && !tft_resource_taken(ctx, kind, number, page))
        page = 0;
    // Asked again because the page may just have changed to 0.
    if (!tft_resource_taken(ctx, kind, number, page))
        return {};
    const FlashImage& image = ctx.image;
    const int32_t at = image.resource_table[tft_resource_index(kind, number, page)];
    // Limits reading to the bytes in use: a negative length counts as 0, and one beyond the buffer
    // is cut to its size.
    const size_t stored = std::min(size_t(std::max(image.second_length, 0)), image.second.size());
    if (at < 0 || size_t(at) >= stored)
        return {};
    // The view runs to the end of the stored data, not of this resource, so the reader must take
    // the extent from the block itself.
    return image.second.view(size_t(at), stored - size_t(at));
}
