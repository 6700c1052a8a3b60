// The memory image buffer and its append position.
#include "frontend/flash_image.h"

#include <algorithm>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"
#include "frontend/report.h"

// The reserve is limited to the image size. Font, picture and resource slots start as FLASH_UNSET,
// and macro entries start undefined with start and length at -1.
FlashImage::FlashImage(const CompilerProfile& profile)
    : bytes(profile.image_size), reserve(std::min(profile.image_reserve, profile.image_size)),
      font_table(profile.font_slots, FLASH_UNSET),
      picture_table(profile.picture_slots, FLASH_UNSET), macros(profile.macro_entries),
      second(profile.second_size), resource_table(profile.resource_slots, FLASH_UNSET)
{
}

// With 8192 bytes, a reserve of 2 and a length of 8000, the end is 8190 and the room is 190.
size_t flash_room(const FlashImage& image)
{
    // Without the min, a reserve larger than the buffer would wrap the unsigned subtraction to a
    // huge room.
    size_t end = image.bytes.size() - std::min(image.reserve, image.bytes.size());
    if (image.length < 0 || size_t(image.length) >= end)
        return 0;
    return end - size_t(image.length);
}

bool flash_append(FlashImage& image, std::span<const uint8_t> data)
{
    if (data.size() > flash_room(image))
        return false;
    std::ranges::copy(data, image.bytes.view(size_t(image.length), data.size()).begin());
    image.length += int32_t(data.size());
    return true;
}

bool flash_align(CompileContext& ctx, int32_t align)
{
    FlashImage& image = ctx.image;
    const int64_t step = std::max(align, 1);
    // For a step of 16, length 100 gives 12; the outer remainder turns a full step into 0 at
    // length 112.
    const int64_t padding = (step - image.length % step) % step;
    if (padding == 0)
        return true;
    if (size_t(padding) > flash_room(image)) {
        report_error(ctx, ctx.profile.overflow_msg);
        return false;
    }
    image.length += int32_t(padding);
    return true;
}

// No reserve applies to this area. The length is compared with the size first, so the subtraction
// after it cannot wrap.
bool flash_append_second(FlashImage& image, std::span<const uint8_t> data)
{
    if (image.second_length < 0 || size_t(image.second_length) > image.second.size() ||
        data.size() > image.second.size() - size_t(image.second_length))
        return false;
    std::ranges::copy(data, image.second.view(size_t(image.second_length), data.size()).begin());
    image.second_length += int32_t(data.size());
    return true;
}

bool flash_append_checked(CompileContext& ctx, std::span<const uint8_t> data,
                          std::string_view message)
{
    if (flash_append(ctx.image, data))
        return true;
    report_error(ctx, message.empty() ? std::string_view(ctx.profile.overflow_msg) : message);
    return false;
}
