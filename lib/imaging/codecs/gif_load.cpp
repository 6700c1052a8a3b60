// Turning a decoded GIF into a picture list: the key colour of the first image, stills as
// they are, animations composed frame by frame on the logical screen with their disposal.
#include "imaging/codecs/gif_load.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "imaging/codecs/gif_decode.h"
#include "imaging/picture/modbmp_file.h"
#include "imaging/picture/palette.h"

namespace {

bool same_top5(BgrTriple a, BgrTriple b)
{
    return (a.b >> 3) == (b.b >> 3) && (a.g >> 3) == (b.g >> 3) && (a.r >> 3) == (b.r >> 3);
}

uint32_t colour_key(const uint8_t* bgr)
{
    return uint32_t(bgr[2]) | uint32_t(bgr[1]) << 8 | uint32_t(bgr[0]) << 16;
}

std::vector<BgrTriple> table_of(const DibImage& dib)
{
    std::vector<BgrTriple> t(dib_table_entries(dib));
    for (uint32_t i = 0; i < t.size(); ++i)
        t[i] = dib_palette_entry(dib, i);
    return t;
}

// Sets the list's transparency from the first image and gives its transparent entry (and the
// background) the key colour.
void take_key(GifFrame& first, BgrTriple& background, ImageList& list)
{
    const std::vector<BgrTriple> table = table_of(first.picture);
    if (first.transparent < 0 || uint32_t(first.transparent) >= table.size()) {
        list.transparent = 0;
        return;
    }
    const uint32_t t = uint32_t(first.transparent);
    BgrTriple key;
    if (!gif_table_key(table, t, key)) {
        // Every candidate shares its colour with another entry: take a colour no pixel uses.
        BgrTriple free_key;
        if (dib_free_key_colour(first.picture, free_key))
            key = free_key;
    }
    list.transparent = 1;
    list.source_key = table[t];
    list.key = key;
    dib_set_palette_entry(first.picture, t, key);
    background = key;
}

uint32_t index_at(const uint8_t* row, int x, int bpp)
{
    switch (bpp) {
    case 8: return row[x];
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

// The colours an animation can show: the background and every frame's table entries, each
// colour once. Canvases hold indices into it, not colours, so that a large screen costs one
// or two bytes per pixel and frame while it is composed rather than three.
struct Colours {
    std::vector<BgrTriple> list;
    std::unordered_map<uint32_t, uint16_t> index_of;
    uint16_t add(BgrTriple c)
    {
        const uint8_t bgr[3] = {c.b, c.g, c.r};
        auto [it, fresh] = index_of.emplace(colour_key(bgr), uint16_t(list.size()));
        if (fresh)
            list.push_back(c);
        return it->second;
    }
};

// One composed frame: an index into Colours per pixel, rows from the top.
template <typename Index> struct Canvas {
    int width = 0, height = 0;
    std::vector<Index> pixels;
    Index* row(int y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const Index* row(int y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
};

template <typename Index>
void fill_rect(Canvas<Index>& canvas, int x0, int y0, int w, int h, Index c)
{
    const int x1 = std::min(canvas.width, x0 + w), y1 = std::min(canvas.height, y0 + h);
    if (x1 <= x0)
        return;
    for (int y = y0; y < y1; ++y)
        std::fill(canvas.row(y) + x0, canvas.row(y) + x1, c);
}

// Draws a frame at its position; its transparent pixels and pixels off the canvas are left.
template <typename Index>
void draw(Canvas<Index>& canvas, const GifFrame& f, const std::array<uint16_t, 256>& colour_of)
{
    const int w = f.picture.width(), h = f.picture.height(), bpp = f.picture.bpp();
    for (int y = 0; y < h && f.top + y < canvas.height; ++y) {
        const uint8_t* src = f.picture.row(y);
        Index* dst = canvas.row(f.top + y);
        for (int x = 0; x < w && f.left + x < canvas.width; ++x) {
            const uint32_t i = index_at(src, x, bpp);
            if (int32_t(i) != f.transparent)
                dst[f.left + x] = Index(colour_of[i]);
        }
    }
}

// Turns the canvases into pictures with the smallest common table, as one tall picture of
// them (first canvas at the top) would get it from dib_min_palette: colours in the order met
// from the bottom row of the last canvas upwards. The pictures stay 24-bit when they show more
// than 256 colours. Each canvas is released as its picture is made.
template <typename Index>
ImgStatus canvases_to_list(std::vector<Canvas<Index>>& canvases, const Colours& colours,
                           ImageList& list)
{
    constexpr uint32_t UNSEEN = 0xFFFFFFFF;
    std::vector<uint32_t> final_of(colours.list.size(), UNSEEN);
    std::vector<BgrTriple> table;
    for (std::size_t k = canvases.size(); k-- > 0;) {
        const Canvas<Index>& c = canvases[k];
        for (int y = c.height; y-- > 0;) {
            const Index* p = c.row(y);
            for (int x = 0; x < c.width; ++x)
                if (final_of[p[x]] == UNSEEN) {
                    final_of[p[x]] = uint32_t(table.size());
                    table.push_back(colours.list[p[x]]);
                }
        }
    }
    const uint32_t a = uint32_t(table.size());
    const int depth = a <= 2 ? 1 : (a <= 16 ? 4 : a <= 256 ? 8 : 24);
    for (std::size_t k = 0; k < canvases.size(); ++k) {
        Canvas<Index>& c = canvases[k];
        DibImage& out = list.images[k + 1];
        if (ImgStatus s = dib_alloc(out, c.width, c.height, depth, depth == 24 ? 0 : a); !s)
            return s;
        if (depth != 24)
            for (uint32_t i = 0; i < a; ++i)
                dib_set_palette_entry(out, i, table[i]);
        for (int y = 0; y < c.height; ++y) {
            const Index* p = c.row(y);
            uint8_t* o = out.row(y);
            switch (depth) {
            case 24:
                for (int x = 0; x < c.width; ++x) {
                    const BgrTriple v = colours.list[p[x]];
                    o[3 * x] = v.b;
                    o[3 * x + 1] = v.g;
                    o[3 * x + 2] = v.r;
                }
                break;
            case 8:
                for (int x = 0; x < c.width; ++x)
                    o[x] = uint8_t(final_of[p[x]]);
                break;
            case 4:
                for (int x = 0; x < c.width; ++x)
                    o[x >> 1] = uint8_t(o[x >> 1] | final_of[p[x]] << ((x & 1) ? 0 : 4));
                break;
            default:
                for (int x = 0; x < c.width; ++x)
                    o[x >> 3] = uint8_t(o[x >> 3] | final_of[p[x]] << (7 - (x & 7)));
                break;
            }
        }
        std::vector<Index>().swap(c.pixels);  // released, not only emptied
    }
    return {};
}

// Composes the frames on the screen as they are decoded, one canvas per frame (each made as a
// copy of the one before when its frame comes), each frame's picture released once drawn: the
// frames are never all held, and the canvases only until their pictures are made.
template <typename Index> class Composer {
public:
    Composer(int frames, int width, int height, ImageList& list)
        : n_(frames), width_(width), height_(height), list_(list),
          canvas_(static_cast<std::size_t>(frames)), delay_(static_cast<std::size_t>(frames))
    {
        for (auto& c : canvas_) {
            c.width = width;
            c.height = height;
        }
    }

    ImgStatus take(GifFrame& f, BgrTriple& background)
    {
        const std::size_t k = taken_;
        if (int(k) >= n_)
            return {ImgError::CORRUPT, "more images than the file's outline"};
        if (k == 0) {
            take_key(f, background, list_);
            background_ = Index(colours_.add(background));
            black_ = colours_.add(BgrTriple{});  // indices past a frame's table
            canvas_[0].pixels.resize(std::size_t(width_) * std::size_t(height_));
            fill_rect(canvas_[0], 0, 0, width_, height_, background_);
        }
        std::array<uint16_t, 256> colour_of;
        colour_of.fill(black_);
        const uint32_t entries = std::min<uint32_t>(dib_table_entries(f.picture), 256);
        for (uint32_t i = 0; i < entries; ++i)
            colour_of[i] = colours_.add(dib_palette_entry(f.picture, i));
        if (colours_.list.size() > (std::size_t(1) << (8 * sizeof(Index))))
            return {ImgError::CORRUPT, "more colours than the file's outline"};
        const bool last = int(k) + 1 == n_;
        if (!last && f.disposal == 3)
            canvas_[k + 1].pixels = canvas_[k].pixels;
        draw(canvas_[k], f, colour_of);
        // Disposal 0 and 1 (and the undefined 4 to 7) leave the frame in place for the next.
        if (!last && f.disposal != 3) {
            canvas_[k + 1].pixels = canvas_[k].pixels;
            if (f.disposal == 2)
                fill_rect(canvas_[k + 1], f.left, f.top, f.picture.width(), f.picture.height(),
                          background_);
        }
        delay_[k] = gif_delay_units(f.delay);
        dib_free(f.picture);
        ++taken_;
        return {};
    }

    ImgStatus finish()
    {
        if (int(taken_) != n_)
            return {ImgError::CORRUPT, "fewer images than the file's outline"};
        if (ImgStatus s = canvases_to_list(canvas_, colours_, list_); !s)
            return s;
        for (int k = 0; k < n_; ++k)
            list_.delay[std::size_t(k) + 1] = delay_[std::size_t(k)];
        list_.current_delay = list_.delay[1];
        list_.count = uint16_t(n_);
        return {};
    }

private:
    int n_, width_, height_;
    ImageList& list_;
    std::vector<Canvas<Index>> canvas_;
    std::vector<uint8_t> delay_;
    Colours colours_;
    Index background_ = 0;
    uint16_t black_ = 0;
    std::size_t taken_ = 0;
};

template <typename Index>
ImgStatus load_animation(std::span<const uint8_t> file, const GifOutline& outline,
                         const GifReadOptions& options, ImageList& list)
{
    Composer<Index> composer(int(outline.images), outline.screen_width, outline.screen_height,
                             list);
    GifFrames head;
    BgrTriple* background = &head.background;
    const ImgStatus s = gif_decode_each(
        file, head, [&composer, background](GifFrame& f) { return composer.take(f, *background); },
        options);
    if (!s)
        return s;
    return composer.finish();
}

// Depth and bytes of an animation's pictures as its outline bounds them: a canvas of one byte a
// dot (8-bit pictures or fewer) when its tables, the background, black and the key colour are
// at most 256 colours, otherwise canvases of two bytes and pictures of three.
struct Composed {
    bool wide = false;
    uint64_t bytes = 0;
};

Composed composed_of(const GifOutline& o)
{
    const uint64_t colours = uint64_t(o.colours) + (o.first_keyed ? 1 : 0);
    Composed c;
    c.wide = colours > 256;
    c.bytes = uint64_t(o.images) *
              dib_block_bytes(o.screen_width, o.screen_height, c.wide ? 24 : 8, uint32_t(colours));
    return c;
}

}  // namespace

uint8_t gif_delay_units(uint16_t hundredths)
{
    if (hundredths <= 10)
        return 1;
    return uint8_t(std::min(255, (int(hundredths) + 4) / 10));
}

bool gif_table_key(const std::vector<BgrTriple>& table, uint32_t t, BgrTriple& key)
{
    const BgrTriple source = t < table.size() ? table[t] : BgrTriple{};
    const BgrTriple start{uint8_t(source.b & 0xF8), uint8_t(source.g & 0xF8),
                          uint8_t(source.r & 0xF8)};
    key = start;
    for (int tries = 0; tries < 32; ++tries) {
        bool collides = false;
        for (uint32_t i = 0; i < table.size() && !collides; ++i)
            collides = i != t && same_top5(table[i], key);
        if (!collides)
            return true;
        key = BgrTriple{uint8_t(key.b + 8), uint8_t(key.g + 24), uint8_t(key.r + 56)};
    }
    key = start;
    return false;
}

ImgStatus gif_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const GifReadOptions& options)
{
    imglist_free(list);
    // What the list will hold is checked before any image is decoded: a still picture as
    // decoded, an animation as one picture of the logical screen per image.
    GifOutline outline;
    if (ImgStatus s = gif_outline_bytes(file, outline, options); !s)
        return s;
    list.current = 0;
    list.first = 1;
    if (outline.images == 0)
        return {};
    ImgStatus made;
    try {
        if (outline.images == 1) {
            GifFrames frames;
            if (ImgStatus s = gif_decode_bytes(file, frames, options); !s) {
                imglist_free(list);
                return s;
            }
            take_key(frames.frames[0], frames.background, list);
            list.images[1] = std::move(frames.frames[0].picture);
            dib_min_palette(list.images[1]);
            list.count = 1;
            return {};
        }
        const int sw = outline.screen_width, sh = outline.screen_height;
        if (ImgStatus s = img_size_check(options.limits, sw, sh); !s) {
            imglist_free(list);
            return {s.error,
                    "the screen of " + std::to_string(sw) + " x " + std::to_string(sh) + " dots"};
        }
        const Composed c = composed_of(outline);
        if (ImgStatus s = img_list_room_check(
                options.limits.list,
                ImgListAdd{.images = outline.images,
                           .width = uint64_t(sw),
                           .height = uint64_t(outline.images) * uint64_t(sh),
                           .bytes = c.bytes,
                           .what = std::to_string(outline.images) + " frames on a screen of " +
                                   std::to_string(sw) + " x " + std::to_string(sh) + " dots"});
            !s) {
            imglist_free(list);
            return s;
        }
        made = c.wide ? load_animation<uint16_t>(file, outline, options, list)
                      : load_animation<uint8_t>(file, outline, options, list);
        if (made)
            return {};
    } catch (const std::bad_alloc&) {
        made = ImgError::NO_MEMORY;
    }
    imglist_free(list);
    return made;
}

ImgStatus gif_load(ImageList& list, const std::string& path, const GifReadOptions& options)
{
    imglist_free(list);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file); !s)
        return s;
    return gif_load_bytes(list, file, options);
}
