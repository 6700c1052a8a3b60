// GIF files for the tests and benchmarks, written by giflib into memory, and giflib's own
// reading of a file for comparison.
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace gif_test {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::vector<Rgb> local;        // empty: the global table
    std::vector<uint8_t> indices;  // width x height, top row first
    bool control = true;           // write a graphic control extension before the image
    int delay = 0, disposal = 0, transparent = -1;
};

struct File {
    int screen_width = 0, screen_height = 0, background = 0;
    std::vector<Rgb> global;  // empty: no global table
    std::vector<Frame> frames;
};

namespace detail {

inline int on_write(GifFileType* gif, const GifByteType* data, int n)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

inline int on_read(GifFileType* gif, GifByteType* data, int n)
{
    auto* in = static_cast<std::pair<const Bytes*, size_t>*>(gif->UserData);
    const size_t left = in->first->size() - in->second;
    const size_t take = std::min(left, size_t(n));
    std::memcpy(data, in->first->data() + in->second, take);
    in->second += take;
    return int(take);
}

// A colour map padded to a power of two as giflib wants it.
inline ColorMapObject* map_of(const std::vector<Rgb>& colours)
{
    int n = 2;
    while (n < int(colours.size()))
        n *= 2;
    ColorMapObject* map = GifMakeMapObject(n, nullptr);
    for (int i = 0; i < n; ++i) {
        const Rgb c = i < int(colours.size()) ? colours[size_t(i)] : Rgb{};
        map->Colors[i] = GifColorType{c.r, c.g, c.b};
    }
    return map;
}

}  // namespace detail

// Row order of an interlaced image of the given height.
inline std::vector<int> interlace_order(int height)
{
    std::vector<int> rows;
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
        for (int y = start[p]; y < height; y += step[p])
            rows.push_back(y);
    return rows;
}

inline Bytes write(const File& f)
{
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, detail::on_write, &err);
    if (!gif)
        throw std::runtime_error("EGifOpen");
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = f.global.empty() ? nullptr : detail::map_of(f.global);
    if (EGifPutScreenDesc(gif, f.screen_width, f.screen_height, 8, f.background, global) ==
        GIF_ERROR)
        throw std::runtime_error("EGifPutScreenDesc");
    for (const Frame& fr : f.frames) {
        if (fr.control) {
            const uint8_t gce[4] = {uint8_t((fr.disposal & 7) << 2 | (fr.transparent >= 0 ? 1 : 0)),
                                    uint8_t(fr.delay & 0xFF), uint8_t(fr.delay >> 8),
                                    uint8_t(fr.transparent >= 0 ? fr.transparent : 0)};
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gce);
        }
        ColorMapObject* local = fr.local.empty() ? nullptr : detail::map_of(fr.local);
        // giflib drops (without releasing) its copy of the previous image's local table when
        // an image comes without one, and keeps the last one after closing.
        if (!local && gif->Image.ColorMap) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        if (EGifPutImageDesc(gif, fr.left, fr.top, fr.width, fr.height, fr.interlaced, local) ==
            GIF_ERROR)
            throw std::runtime_error("EGifPutImageDesc");
        std::vector<int> order;
        if (fr.interlaced)
            order = interlace_order(fr.height);
        else
            for (int y = 0; y < fr.height; ++y)
                order.push_back(y);
        for (int y : order) {
            std::vector<uint8_t> line(fr.indices.begin() + ptrdiff_t(y) * fr.width,
                                      fr.indices.begin() + ptrdiff_t(y + 1) * fr.width);
            if (EGifPutLine(gif, line.data(), fr.width) == GIF_ERROR)
                throw std::runtime_error("EGifPutLine");
        }
        if (local)
            GifFreeMapObject(local);
    }
    if (gif->Image.ColorMap) {
        GifFreeMapObject(gif->Image.ColorMap);
        gif->Image.ColorMap = nullptr;
    }
    EGifCloseFile(gif, &err);
    if (global)
        GifFreeMapObject(global);
    return out;
}

// giflib's reading: per image, its indices (top row first, de-interlaced).
struct Slurped {
    int count = 0;
    std::vector<std::vector<uint8_t>> indices;
    std::vector<int> widths, heights;
};

inline Slurped slurp(const Bytes& file)
{
    std::pair<const Bytes*, size_t> in{&file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&in, detail::on_read, &err);
    Slurped s;
    if (!gif)
        return s;
    if (DGifSlurp(gif) == GIF_OK) {
        s.count = gif->ImageCount;
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& im = gif->SavedImages[i];
            const int n = im.ImageDesc.Width * im.ImageDesc.Height;
            s.indices.emplace_back(im.RasterBits, im.RasterBits + n);
            s.widths.push_back(im.ImageDesc.Width);
            s.heights.push_back(im.ImageDesc.Height);
        }
    }
    DGifCloseFile(gif, &err);
    return s;
}

}  // namespace gif_test
