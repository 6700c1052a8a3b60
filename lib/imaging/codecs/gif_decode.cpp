// The GIF file walk: header, logical screen and global table, then extensions and images
// until the trailer. Graphic-control values stay in force from one image to the next until
// another graphic control extension replaces them.
#include "imaging/codecs/gif_decode.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include "gif_lzw_internal.h"
#include "imaging/picture/modbmp_file.h"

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

// An extension behind its '!' introducer; false when the file ends inside it.
bool read_extension(GifCursor& in, Control& control)
{
    if (in.at_end())
        return false;
    const uint8_t label = in.data[in.pos++];
    std::span<const uint8_t> block;
    bool first = true;
    int n = 0;
    while ((n = gif_read_block(in, block)) > 0) {
        if (first && label == GIF_GRAPHIC_CONTROL && block.size() >= 4) {
            control.transparent = (block[0] & 1) ? int32_t(block[3]) : -1;
            control.disposal = uint16_t((block[0] >> 2) & 7);
            control.delay = uint16_t(block[1] | block[2] << 8);
        }
        first = false;
    }
    return n == 0;
}

// Steps over an image's data: the minimum code size byte and the sub-blocks up to their
// terminator. False when the file ends first.
bool skip_image_data(GifCursor& in)
{
    if (in.at_end())
        return false;
    ++in.pos;
    return gif_skip_blocks(in);
}

// What a walk does with an image's data: decode them into the frame's picture, or step over
// them (the minimum code size byte and the data sub-blocks, where the decoder's walk ends too)
// noting only the image's size and colours.
enum class Walk { OUTLINE, DECODE };

uint32_t colour_key(BgrTriple c)
{
    return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
}

struct Walker {
    Walker(GifCursor cursor, const std::vector<BgrTriple>& table, const GifReadOptions& read,
           Walk walk, GifOutline& out)
        : in(cursor), global(table), options(read), mode(walk), outline(out)
    {
    }
    GifCursor in;
    const std::vector<BgrTriple>& global;
    const GifReadOptions& options;
    Walk mode;
    GifOutline& outline;
    Control control;
    // OUTLINE: the colours met in the tables (the global one counted once).
    std::unordered_set<uint32_t> colours;
    bool global_counted = false;
    // DECODE: where each image goes, how many went, the codes expanded.
    const std::function<ImgStatus(GifFrame&)>* take = nullptr;
    uint32_t taken = 0;
    uint64_t* codes = nullptr;
};

enum class ImageStep { NEXT, STOP, NO_TABLE };

void count_colours(Walker& w, const std::vector<BgrTriple>& table, bool global)
{
    if (global && w.global_counted)
        return;
    w.global_counted = w.global_counted || global;
    for (const BgrTriple& c : table)
        w.colours.insert(colour_key(c));
}

// One image behind its ',' introducer; a refusal (a file that ends inside the image, an image
// without dots or past the limits, memory short, the taker's own) comes back in `refused`.
ImageStep read_image(Walker& w, ImgStatus& refused)
{
    GifCursor& in = w.in;
    if (in.left() < 9) {
        refused = ImgError::TRUNCATED;
        return ImageStep::STOP;
    }
    const uint8_t* d = in.data.data() + in.pos;
    in.pos += 9;
    GifFrame frame;
    frame.left = get_le16(d);
    frame.top = get_le16(d + 2);
    const int width = get_le16(d + 4);
    const int height = get_le16(d + 6);
    const uint8_t flags = d[8];
    frame.delay = w.control.delay;
    frame.disposal = w.control.disposal;
    frame.transparent = w.control.transparent;

    std::vector<BgrTriple> local;
    if ((flags & 0x80) && !read_table(in, flags, local)) {
        refused = ImgError::TRUNCATED;
        return ImageStep::STOP;
    }
    const std::vector<BgrTriple>& table = (flags & 0x80) ? local : w.global;
    if (table.empty())
        return ImageStep::NO_TABLE;

    GifOutline& o = w.outline;
    if (width == 0 || height == 0) {
        refused = {ImgError::HEADER, "image " + std::to_string(o.images + 1) + " is " +
                                         std::to_string(width) + " x " + std::to_string(height) +
                                         " dots"};
        return ImageStep::STOP;
    }
    if (ImgStatus s = img_size_check(w.options.limits, width, height); !s) {
        refused = {s.error,
                   "image " + std::to_string(o.images + 1) + ", " +
                       (s.detail.empty() ? std::to_string(width) + " x " + std::to_string(height)
                                         : s.detail)};
        return ImageStep::STOP;
    }
    const uint32_t entries = uint32_t(table.size());
    const int depth = entries <= 2 ? 1 : (entries <= 16 ? 4 : 8);
    if (o.images == 0)
        o.first_keyed = frame.transparent >= 0 && uint32_t(frame.transparent) < entries;
    ++o.images;
    o.widest = std::max(o.widest, width);
    o.heights += uint64_t(height);
    o.bytes += dib_block_bytes(width, height, depth, entries);
    if (w.mode == Walk::OUTLINE) {
        count_colours(w, table, !(flags & 0x80));
        if (!skip_image_data(in)) {
            refused = ImgError::TRUNCATED;
            return ImageStep::STOP;
        }
        return ImageStep::NEXT;
    }

    if (ImgStatus s = dib_alloc(frame.picture, width, height, depth, entries); !s) {
        refused = s;
        return ImageStep::STOP;
    }
    frame.picture.set_header_u32(DIB_BI_CLRIMPORTANT, frame.picture.clr_used());
    for (uint32_t i = 0; i < entries; ++i)
        dib_set_palette_entry(frame.picture, i, table[i]);

    // Broken data end this image's decoding; what was decoded stays. A file that ends inside
    // them is cut, not broken: it is refused.
    if (gif_lzw_decode(in, frame.picture, (flags & 0x40) != 0, *w.codes) < 0) {
        refused = ImgError::TRUNCATED;
        return ImageStep::STOP;
    }
    ++w.taken;
    if (ImgStatus s = (*w.take)(frame); !s) {
        refused = s;
        return ImageStep::STOP;
    }
    return ImageStep::NEXT;
}

// Extensions and images up to the trailer (or anything unknown). A file may end without its
// trailer behind a whole block; one that ends inside a block is cut, and refused.
ImgStatus walk(Walker& w)
{
    while (!w.in.at_end()) {
        const uint8_t b = w.in.data[w.in.pos++];
        if (b == 0)
            continue;
        if (b == GIF_EXTENSION) {
            if (!read_extension(w.in, w.control))
                return ImgError::TRUNCATED;
            continue;
        }
        if (b != GIF_IMAGE)
            break;
        ImgStatus refused;
        const ImageStep step = read_image(w, refused);
        if (!refused)
            return refused;
        if (step == ImageStep::NO_TABLE) {
            // The images before are not kept: the outline counts none, and the decoding
            // walk (which the outline went before) has handed them over already.
            if (w.mode == Walk::DECODE)
                return {ImgError::NO_PICTURE, "an image without a colour table"};
            w.outline = GifOutline{.screen_width = w.outline.screen_width,
                                   .screen_height = w.outline.screen_height,
                                   .background = w.outline.background};
            w.colours.clear();
            break;
        }
        if (step == ImageStep::STOP)
            break;
        // The outline refused files of more images.
        if (w.mode == Walk::DECODE && w.taken >= uint32_t(GIF_MAX_FRAMES))
            break;
    }
    return {};
}

// The signature, the logical screen and the global table; the cursor behind them.
ImgStatus read_head(std::span<const uint8_t> file, GifOutline& outline, BgrTriple& background,
                    std::vector<BgrTriple>& global, std::size_t& pos)
{
    if (file.size() < 6 ||
        (std::memcmp(file.data(), "GIF89a", 6) != 0 && std::memcmp(file.data(), "GIF87a", 6) != 0))
        return ImgError::NOT_FORMAT;
    if (file.size() < 13)
        return ImgError::TRUNCATED;
    GifCursor in{file, 13};
    outline.screen_width = get_le16(file.data() + 6);
    outline.screen_height = get_le16(file.data() + 8);
    const uint8_t flags = file[10];
    const uint8_t index = file[11];
    if (flags & 0x80) {
        if (!read_table(in, flags, global))
            return ImgError::TRUNCATED;
        if (index < global.size())
            background = global[index];
    }
    pos = in.pos;
    return {};
}

}  // namespace

ImgStatus gif_outline_bytes(std::span<const uint8_t> file, GifOutline& outline,
                            const GifReadOptions& options)
{
    outline = GifOutline{};
    ImgStatus s;
    try {
        std::vector<BgrTriple> global;
        std::size_t pos = 0;
        s = read_head(file, outline, outline.background, global, pos);
        Walker w(GifCursor{file, pos}, global, options, Walk::OUTLINE, outline);
        if (s)
            s = walk(w);
        if (s && outline.images > 0) {
            // An animation's canvases start as the background; indices past a table show
            // black.
            w.colours.insert(colour_key(outline.background));
            w.colours.insert(colour_key(BgrTriple{}));
            outline.colours = uint32_t(w.colours.size());
        }
    } catch (const std::bad_alloc&) {
        s = ImgError::NO_MEMORY;
    }
    if (s && outline.images > uint32_t(GIF_MAX_FRAMES))
        s = {ImgError::TOO_LARGE, std::to_string(outline.images) +
                                      " images, a picture list has slots for " +
                                      std::to_string(GIF_MAX_FRAMES)};
    if (s && outline.images > 0)
        s = img_list_room_check(
            options.limits.list,
            ImgListAdd{.images = outline.images, .width = 0, .height = 0, .bytes = 0, .what = {}});
    if (!s)
        outline = GifOutline{};
    return s;
}

ImgStatus gif_decode_each(std::span<const uint8_t> file, GifFrames& head,
                          const std::function<ImgStatus(GifFrame&)>& take,
                          const GifReadOptions& options)
{
    head = GifFrames{};
    try {
        std::vector<BgrTriple> global;
        std::size_t pos = 0;
        GifOutline outline;
        if (ImgStatus s = read_head(file, outline, head.background, global, pos); !s)
            return s;
        head.screen_width = outline.screen_width;
        head.screen_height = outline.screen_height;
        Walker w(GifCursor{file, pos}, global, options, Walk::DECODE, outline);
        w.take = &take;
        w.codes = &head.codes;
        const ImgStatus s = walk(w);
        head.count = uint16_t(w.taken);
        return s;
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
}

ImgStatus gif_decode_bytes(std::span<const uint8_t> file, GifFrames& frames,
                           const GifReadOptions& options)
{
    frames = GifFrames{};
    // Every image is checked, and the images counted, before any is decoded: all of them are
    // held together here.
    GifOutline outline;
    if (ImgStatus s = gif_outline_bytes(file, outline, options); !s)
        return s;
    if (outline.images == 0) {
        frames.screen_width = outline.screen_width;
        frames.screen_height = outline.screen_height;
        frames.background = outline.background;
        return {};
    }
    if (ImgStatus s =
            img_list_room_check(options.limits.list, ImgListAdd{.images = outline.images,
                                                                .width = uint64_t(outline.widest),
                                                                .height = outline.heights,
                                                                .bytes = outline.bytes,
                                                                .what = {}});
        !s)
        return s;
    std::vector<GifFrame> taken;
    const ImgStatus s = gif_decode_each(
        file, frames,
        [&taken](GifFrame& f) {
            taken.push_back(std::move(f));
            return ImgStatus{};
        },
        options);
    if (!s) {
        frames = GifFrames{};
        return s;
    }
    frames.frames = std::move(taken);
    return {};
}

ImgStatus gif_decode(const std::string& path, GifFrames& frames, const GifReadOptions& options)
{
    frames = GifFrames{};
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return gif_decode_bytes(file, frames, options);
}
