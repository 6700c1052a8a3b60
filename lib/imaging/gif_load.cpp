// Turning a decoded GIF into a picture list: the key colour of the first image, stills as
// they are, animations composed frame by frame on the logical screen with their disposal.
#include "imaging/gif_load.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "imaging/gif_decode.h"
#include "imaging/palette.h"
#include "imaging/modbmp_file.h"

namespace {

constexpr int GIF_MAX_SLOTS = IMGLIST_SLOTS - 1;  // slots 1..255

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
void take_key(GifFrames& frames, ImageList& list)
{
    GifFrame& first = frames.frames[0];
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
    frames.background = key;
}

uint32_t index_at(const uint8_t* row, int x, int bpp)
{
    switch (bpp) {
    case 8: return row[x];
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
}

void fill_rect(DibImage& canvas, int x0, int y0, int w, int h, BgrTriple c)
{
    const int x1 = std::min(canvas.width(), x0 + w), y1 = std::min(canvas.height(), y0 + h);
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = canvas.row(y);
        for (int x = x0; x < x1; ++x) {
            p[3 * x] = c.b;
            p[3 * x + 1] = c.g;
            p[3 * x + 2] = c.r;
        }
    }
}

// Draws a frame at its position; its transparent pixels and pixels off the canvas are left.
void draw(DibImage& canvas, const GifFrame& f)
{
    std::array<BgrTriple, 256> colours{};
    const uint32_t n = dib_table_entries(f.picture);
    for (uint32_t i = 0; i < n && i < 256; ++i)
        colours[i] = dib_palette_entry(f.picture, i);
    const int w = f.picture.width(), h = f.picture.height(), bpp = f.picture.bpp();
    const int cw = canvas.width(), ch = canvas.height();
    for (int y = 0; y < h && f.top + y < ch; ++y) {
        const uint8_t* src = f.picture.row(y);
        uint8_t* dst = canvas.row(f.top + y);
        for (int x = 0; x < w && f.left + x < cw; ++x) {
            const uint32_t i = index_at(src, x, bpp);
            if (int32_t(i) == f.transparent)
                continue;
            const BgrTriple c = colours[i];
            uint8_t* p = dst + 3 * std::size_t(f.left + x);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    }
}

// The smallest common table for all canvases, as one tall picture of them (first canvas at
// the top) would get it from dib_min_palette: colours in the order met from the bottom row
// of the last canvas upwards. Canvases stay 24-bit when they hold more than 256 colours.
ImgStatus min_palette_of_all(std::vector<DibImage>& canvases)
{
    std::unordered_map<uint32_t, uint32_t> index_of;
    std::vector<BgrTriple> table;
    for (std::size_t k = canvases.size(); k-- > 0;) {
        const DibImage& c = canvases[k];
        for (int r = 0; r < c.height(); ++r) {
            const uint8_t* p = c.storage_row(r);
            uint32_t last = 0xFFFFFFFF;
            for (int x = 0; x < c.width(); ++x, p += 3) {
                const uint32_t key = colour_key(p);
                if (key == last)
                    continue;
                last = key;
                if (index_of.emplace(key, uint32_t(table.size())).second) {
                    table.push_back(BgrTriple{p[0], p[1], p[2]});
                    if (table.size() > 256)
                        return {};
                }
            }
        }
    }
    const uint32_t a = uint32_t(table.size());
    const int depth = a <= 2 ? 1 : (a <= 16 ? 4 : 8);
    // Each canvas is replaced by its indexed form before the next is made, so only one
    // indexed copy is held beside the canvases at any time.
    for (DibImage& c : canvases) {
        DibImage out;
        if (ImgStatus s = dib_alloc(out, c.width(), c.height(), depth, a); !s)
            return s;
        for (uint32_t i = 0; i < a; ++i)
            dib_set_palette_entry(out, i, table[i]);
        for (int y = 0; y < c.height(); ++y) {
            const uint8_t* p = c.row(y);
            uint32_t last = 0xFFFFFFFF, index = 0;
            for (int x = 0; x < c.width(); ++x, p += 3) {
                const uint32_t key = colour_key(p);
                if (key != last) {
                    last = key;
                    index = index_of[key];
                }
                dib_put_index(out, x, y, index);
            }
        }
        c = std::move(out);
    }
    return {};
}

ImgStatus load_animation(GifFrames& frames, ImageList& list, const ImgLimits& limits)
{
    const int n = std::min<int>(frames.count, GIF_MAX_SLOTS);
    const int sw = frames.screen_width, sh = frames.screen_height;
    if (ImgStatus s = img_limits_check(limits, sw, sh); !s)
        return s;
    if (uint64_t(n) * uint64_t(sw) * uint64_t(sh) > GIF_MAX_TOTAL_PIXELS)
        return ImgError::TOO_LARGE;
    std::vector<DibImage> canvas{std::size_t(n)};
    for (auto& c : canvas)
        if (ImgStatus s = dib_alloc(c, sw, sh, 24, 0); !s)
            return s;

    fill_rect(canvas[0], 0, 0, sw, sh, frames.background);
    for (int k = 0; k < n; ++k) {
        GifFrame& f = frames.frames[std::size_t(k)];
        const bool last = k + 1 == n;
        if (!last && f.disposal == 3)
            canvas[std::size_t(k) + 1].packed = canvas[std::size_t(k)].packed;
        draw(canvas[std::size_t(k)], f);
        // Disposal 0 and 1 (and the undefined 4 to 7) leave the frame in place for the next.
        if (!last && f.disposal != 3) {
            canvas[std::size_t(k) + 1].packed = canvas[std::size_t(k)].packed;
            if (f.disposal == 2)
                fill_rect(canvas[std::size_t(k) + 1], f.left, f.top, f.picture.width(),
                          f.picture.height(), frames.background);
        }
        dib_free(f.picture);
    }
    if (ImgStatus s = min_palette_of_all(canvas); !s)
        return s;
    for (int k = 0; k < n; ++k) {
        list.images[std::size_t(k) + 1] = std::move(canvas[std::size_t(k)]);
        list.delay[std::size_t(k) + 1] = gif_delay_units(frames.frames[std::size_t(k)].delay);
    }
    list.current_delay = list.delay[1];
    list.count = uint16_t(n);
    return {};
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
    GifFrames frames;
    if (ImgStatus s = gif_decode_bytes(file, frames, options); !s)
        return s;
    list.current = 0;
    list.first = 1;
    if (frames.count == 0)
        return {};
    take_key(frames, list);
    ImgStatus made;
    try {
        if (frames.count == 1) {
            list.images[1] = std::move(frames.frames[0].picture);
            dib_min_palette(list.images[1]);
            list.count = 1;
            return {};
        }
        made = load_animation(frames, list, options.limits);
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
