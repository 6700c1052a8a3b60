// The GIF file walk: header, logical screen and global table, then extensions and images
// until the trailer. Graphic-control values stay in force from one image to the next until
// another graphic control extension replaces them.
#include "imaging/codecs/gif_decode.h"

#include <cstring>

#include "gif_lzw_internal.h"

namespace {

constexpr uint8_t GIF_EXTENSION = '!';
constexpr uint8_t GIF_IMAGE = ',';
constexpr uint8_t GIF_GRAPHIC_CONTROL = 0xF9;

// A colour table of 2^((flags & 7) + 1) red, green, blue entries; false when the file ends
// inside it.
bool read_table(GifCursor& in, uint8_t flags, std::vector<BgrTriple>& table)
{
    const std::size_t n = std::size_t(2) << (flags & 7);
    if (in.left() < 3 * n)
        return false;
    table.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const uint8_t* p = in.data.data() + in.pos + 3 * i;
        table[i] = BgrTriple{p[2], p[1], p[0]};
    }
    in.pos += 3 * n;
    return true;
}

struct Control {
    uint16_t delay = 0;
    uint16_t disposal = 0;
    int32_t transparent = -1;
};

void read_extension(GifCursor& in, Control& control)
{
    if (in.at_end())
        return;
    const uint8_t label = in.data[in.pos++];
    std::span<const uint8_t> block;
    bool first = true;
    while (gif_read_block(in, block) > 0) {
        if (first && label == GIF_GRAPHIC_CONTROL && block.size() >= 4) {
            control.transparent = (block[0] & 1) ? int32_t(block[3]) : -1;
            control.disposal = uint16_t((block[0] >> 2) & 7);
            control.delay = uint16_t(block[1] | block[2] << 8);
        }
        first = false;
    }
}

enum class ImageStep { Next, Stop, NoTable, TooLarge };

ImageStep read_image(GifCursor& in, const std::vector<BgrTriple>& global, const Control& control,
                     const GifReadOptions& options, uint64_t& pixels_so_far, GifFrames& frames)
{
    if (in.left() < 9)
        return ImageStep::Stop;
    const uint8_t* d = in.data.data() + in.pos;
    in.pos += 9;
    GifFrame frame;
    frame.left = get_le16(d);
    frame.top = get_le16(d + 2);
    const int width = get_le16(d + 4);
    const int height = get_le16(d + 6);
    const uint8_t flags = d[8];
    frame.delay = control.delay;
    frame.disposal = control.disposal;
    frame.transparent = control.transparent;

    std::vector<BgrTriple> local;
    if (flags & 0x80) {
        if (!read_table(in, flags, local))
            return ImageStep::Stop;
    }
    const std::vector<BgrTriple>& table = (flags & 0x80) ? local : global;
    if (table.empty())
        return ImageStep::NoTable;

    const uint32_t entries = uint32_t(table.size());
    const int depth = entries <= 2 ? 1 : (entries <= 16 ? 4 : 8);
    if (img_limits_check(options.limits, width, height).error == ImgError::TOO_LARGE)
        return ImageStep::TooLarge;
    pixels_so_far += uint64_t(width) * uint64_t(height);
    if (pixels_so_far > GIF_MAX_TOTAL_PIXELS)
        return ImageStep::Stop;
    if (!dib_alloc(frame.picture, width, height, depth, entries))
        return ImageStep::Stop;  // an image without pixels, or memory short
    frame.picture.set_header_u32(DIB_BI_CLRIMPORTANT, frame.picture.clr_used());
    for (uint32_t i = 0; i < entries; ++i)
        dib_set_palette_entry(frame.picture, i, table[i]);

    // Broken data end this image's decoding; what was decoded stays.
    (void)gif_lzw_decode(in, frame.picture, (flags & 0x40) != 0, frames.codes);
    frames.frames.push_back(std::move(frame));
    return ImageStep::Next;
}

}  // namespace

ImgStatus gif_decode_bytes(std::span<const uint8_t> file, GifFrames& frames,
                           const GifReadOptions& options)
{
    frames = GifFrames{};
    if (file.size() < 6 ||
        (std::memcmp(file.data(), "GIF89a", 6) != 0 && std::memcmp(file.data(), "GIF87a", 6) != 0))
        return ImgError::NOT_FORMAT;
    if (file.size() < 13)
        return ImgError::TRUNCATED;
    GifCursor in{file, 13};
    frames.screen_width = get_le16(file.data() + 6);
    frames.screen_height = get_le16(file.data() + 8);
    const uint8_t flags = file[10];
    const uint8_t background = file[11];
    std::vector<BgrTriple> global;
    if (flags & 0x80) {
        if (!read_table(in, flags, global))
            return ImgError::TRUNCATED;
        if (background < global.size())
            frames.background = global[background];
    }

    Control control;
    uint64_t pixels = 0;
    try {
        while (!in.at_end()) {
            const uint8_t b = in.data[in.pos++];
            if (b == 0)
                continue;
            if (b == GIF_EXTENSION) {
                read_extension(in, control);
                continue;
            }
            if (b != GIF_IMAGE)
                break;  // the trailer or anything unknown
            const ImageStep step = read_image(in, global, control, options, pixels, frames);
            if (step == ImageStep::TooLarge) {
                frames = GifFrames{};
                return ImgError::TOO_LARGE;
            }
            if (step == ImageStep::NoTable) {
                frames.frames.clear();
                break;
            }
            if (step == ImageStep::Stop || frames.frames.size() >= GIF_MAX_FRAMES)
                break;
        }
    } catch (const std::bad_alloc&) {
        frames = GifFrames{};
        return ImgError::NO_MEMORY;
    }
    frames.count = uint16_t(frames.frames.size());
    return {};
}
