// Finishing the memory image and writing the object file.
#include "frontend/image_layout.h"

#include <algorithm>
#include <cstdio>

#include "frontend/compile_context.h"
#include "frontend/compile_driver.h"
#include "frontend/compiler_profile.h"
#include "seriallink/crc16.h"
#include "frontend/report.h"

namespace {

constexpr uint32_t all_ones(int width)
{
    return width >= 4 ? 0xFFFFFFFFu : (uint32_t(1) << (8 * width)) - 1;
}

// A table value as stored: an unset slot (or one too wide for the field) stays all 0xFF.
uint32_t stored(int32_t value, int width)
{
    if (value < 0 || uint32_t(value) > all_ones(width))
        return all_ones(width);
    return uint32_t(value);
}

void put_offsets(std::span<uint8_t> bytes, const ImageTable& place,
                 const std::vector<int32_t>& slots, int width)
{
    for (size_t i = 0; i < place.count; ++i) {
        int32_t value = i < slots.size() ? slots[i] : FLASH_UNSET;
        image_put_le(bytes, place.at + i * size_t(width), stored(value, width), width);
    }
}

void put_macros(std::span<uint8_t> bytes, const ImageTable& place,
                const std::vector<MacroEntry>& macros, int width)
{
    for (size_t i = 0; i < place.count; ++i) {
        size_t at = place.at + i * 2 * size_t(width);
        bool defined = i < macros.size() && macros[i].defined();
        image_put_le(bytes, at, defined ? stored(macros[i].start, width) : all_ones(width), width);
        image_put_le(bytes, at + size_t(width),
                     defined ? stored(macros[i].length, width) : all_ones(width), width);
    }
}

}  // namespace

bool image_put_le(std::span<uint8_t> bytes, size_t at, uint32_t value, int width)
{
    if (width < 1 || width > 4 || at > bytes.size() || bytes.size() - at < size_t(width))
        return false;
    for (int i = 0; i < width; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
    return true;
}

bool image_finish(FlashImage& image, const ImageLayout& layout, std::string_view title,
                  FinishedImage& done)
{
    const int width = layout.value_bytes;
    const size_t crc_room = layout.crc_stored ? 2 : 0;
    if (image.length < 0 || size_t(image.length) + crc_room > image.bytes.size())
        return false;
    if (layout.length_in_slot0 && uint32_t(image.length) > all_ones(width))
        return false;
    if (size_t(image.length) < layout.crc_from)
        return false;

    std::span<uint8_t> bytes(image.bytes);
    put_offsets(bytes, layout.fonts, image.font_table, width);
    put_offsets(bytes, layout.pictures, image.picture_table, width);
    put_macros(bytes, layout.macros, image.macros, width);
    if (layout.title_at >= 0 && size_t(layout.title_at) + layout.title_size <= bytes.size()) {
        auto dest = bytes.subspan(size_t(layout.title_at), layout.title_size);
        size_t n = std::min(title.size(), dest.size());
        std::copy_n(title.begin(), n, dest.begin());
        std::fill(dest.begin() + ptrdiff_t(n), dest.end(), uint8_t(0));
    }
    if (layout.length_in_slot0)
        image_put_le(bytes, layout.fonts.at, uint32_t(image.length), width);

    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, bytes.subspan(layout.crc_from, size_t(image.length) - layout.crc_from));
    done.crc = reg;
    if (layout.crc_stored) {
        // Written in the room the appends keep free (checked above), so not by flash_append.
        const uint8_t crc_bytes[2] = {uint8_t(reg), uint8_t(reg >> 8)};
        bytes[size_t(image.length)] = crc_bytes[0];
        bytes[size_t(image.length) + 1] = crc_bytes[1];
        image.length += 2;
        crc16_feed(reg, crc_bytes);
    }
    done.check = reg;
    done.length = image.length;
    return true;
}

bool image_write_object(CompileContext& ctx, const std::string& path, const FlashImage& image,
                        const FinishedImage& done)
{
    size_t n = std::min(size_t(std::max(done.length, 0)), image.bytes.size());
    return context_write_file(ctx, path, std::span<const uint8_t>(image.bytes).first(n),
                              text_format(ctx.profile.write_failure, path.c_str()));
}
