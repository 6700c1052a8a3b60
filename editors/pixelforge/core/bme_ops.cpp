// Whole-picture operations and the size change.
#include "pixelforge/core/bme_tools.h"

#include <algorithm>

namespace {

// D(x, y) = S(f(x, y)) over the whole picture.
template <typename Map> void remap(Raster& d, const Raster& s, Map map)
{
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) {
            const auto [fx, fy] = map(x, y);
            d.at(x, y) = s.at(fx, fy);
        }
}

// Every pixel ANDed with its four side neighbours inside the picture: black areas on white
// grow by one pixel in the four directions.
void bold(Raster& d, const Raster& s)
{
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x) {
            ColorRef v = s.at(x, y);
            if (y + 1 < s.height)
                v &= s.at(x, y + 1);
            if (x + 1 < s.width)
                v &= s.at(x + 1, y);
            if (y > 0)
                v &= s.at(x, y - 1);
            if (x > 0)
                v &= s.at(x - 1, y);
            d.at(x, y) = v;
        }
}

// White pixels joined to the border through white pixels stay white; everything else turns
// black, so closed shapes are filled.
void fill(Raster& d, const Raster& s)
{
    Raster outside = raster_make(s.width + 2, s.height + 2, false, RASTER_WHITE);
    raster_copy(outside, 1, 1, s, 0, 0, s.width, s.height);
    raster_flood(outside, 0, 0, RASTER_BLACK);
    for (int32_t y = 0; y < d.height; ++y)
        for (int32_t x = 0; x < d.width; ++x)
            d.at(x, y) = raster_ink(d, (outside.at(x + 1, y + 1) ^ 0xFFFFFF) & s.at(x, y));
}

// Inner pixels equal to all four side neighbours become white: filled areas keep their edges.
void unfill(Raster& d, const Raster& s)
{
    for (int32_t y = 1; y + 1 < s.height; ++y)
        for (int32_t x = 1; x + 1 < s.width; ++x) {
            const ColorRef v = s.at(x, y);
            if (s.at(x - 1, y) == v && s.at(x + 1, y) == v && s.at(x, y - 1) == v &&
                s.at(x, y + 1) == v)
                d.at(x, y) = RASTER_WHITE;
        }
}

// The clipboard's picture at the last mouse position inside the picture (moved back so that
// it fits), else at the top-left corner.
void paste(PixelForgeState& st, Raster& d, const DibImage& clip)
{
    if (clip.empty())
        return;
    const int32_t pw = std::min(st.width, clip.width()), ph = std::min(st.height, clip.height());
    int32_t px = 0, py = 0;
    if (st.cur_x >= 0 && st.cur_y >= 0 && st.cur_x < st.width && st.cur_y < st.height) {
        px = std::min(st.cur_x, st.width - pw);
        py = std::min(st.cur_y, st.height - ph);
    }
    for (int32_t y = 0; y < ph; ++y)
        for (int32_t x = 0; x < pw; ++x)
            raster_set(d, px + x, py + y, dib_pixel(clip, x, y));
}

}  // namespace

void bme_set_size(PixelForgeState& st, int32_t width, int32_t height, bool push)
{
    if (width < 1 || height < 1)
        return;
    const Raster& state = bme_undo_bitmap(st, st.undo_index);
    st.work_bitmap = raster_make(width, height, st.colours <= 2);
    raster_copy(st.work_bitmap, 0, 0, state, 0, 0, std::min(st.width, width),
                std::min(st.height, height));
    st.width = width;
    st.height = height;
    bme_zoom_fit(st);
    if (push)
        bme_undo_push(st, UNDO_STORE);
    if (st.view)
        st.view->size_changed();
}

void bme_bitmap_op(PixelForgeState& st, int id, const DibImage* clip)
{
    if (st.work_bitmap.empty())
        return;
    Raster& d = st.work_bitmap;
    const Raster& s = bme_undo_bitmap(st, st.undo_index);
    const int32_t w = st.width, h = st.height;
    switch (id) {
    case OP_PASTE:
        if (!clip)
            return;
        paste(st, d, *clip);
        break;
    case OP_CLEAR: raster_fill(d, RASTER_WHITE); break;
    case OP_INVERT:
        for (ColorRef& c : d.px)
            c ^= 0xFFFFFF;
        break;
    case OP_BOLD: bold(d, s); break;
    case OP_OUTLINE:
        bold(d, s);
        for (size_t i = 0; i < d.px.size(); ++i)
            d.px[i] = raster_ink(d, d.px[i] | (s.px[i] ^ 0xFFFFFF));
        break;
    case OP_FILL: fill(d, s); break;
    case OP_UNFILL: unfill(d, s); break;
    case OP_MIRROR_H:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{w - 1 - x, y}; });
        break;
    case OP_MIRROR_V:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{x, h - 1 - y}; });
        break;
    case OP_ROTATE: {
        bme_set_size(st, h, w, false);
        // The old height is the new width: D(x, y) = S(y, W - 1 - x).
        const int32_t nw = st.width;
        remap(st.work_bitmap, s, [&](int32_t x, int32_t y) { return std::pair{y, nw - 1 - x}; });
        break;
    }
    case OP_SCROLL_LEFT:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{(x + 1) % w, y}; });
        break;
    case OP_SCROLL_RIGHT:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{(x + w - 1) % w, y}; });
        break;
    case OP_SCROLL_UP:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{x, (y + 1) % h}; });
        break;
    case OP_SCROLL_DOWN:
        remap(d, s, [&](int32_t x, int32_t y) { return std::pair{x, (y + h - 1) % h}; });
        break;
    default: return;
    }
    bme_undo_push(st, UNDO_STORE);
}
