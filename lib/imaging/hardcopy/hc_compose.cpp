/*
 * Turns a screen picture into what is shown or saved: rotated, given new colours when it has 4
 * bits or fewer, and drawn into a frame picture on a 24-bit canvas. The window is measured in the
 * rotated frame and fixes both the canvas size and the rectangle the screen goes to. The frame is
 * painted first and the screen over it, so the order of the drawing calls decides what stays
 * visible. Cropping, conversion to 24 bits, scaling and copying meet in one drawing helper, which
 * the frame parts and the screen share.
 */
#include "imaging/hardcopy/hc_compose.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture/depth.h"
#include "imaging/picture/resize.h"
#include "imaging/picture/rotate.h"

namespace {

bool is(const DibImage& d, int x, int y, BgrTriple c)
{
    return dib_pixel(d, x, y) == colorref_of(c);
}

// Integer steps from a towards b, with the fraction cut off: from 255 to 0, 35 percent gives 255 -
// 89 = 166 and 70 percent gives 255 - 178 = 77.
BgrTriple mix(BgrTriple a, BgrTriple b, int percent)
{
    auto m = [&](uint8_t p, uint8_t q) { return uint8_t(p + (q - p) * percent / 100); };
    return {m(a.b, b.b), m(a.g, b.g), m(a.r, b.r)};
}

void recolour(DibImage& d, const ComposeColours& c)
{
    if (d.bpp() > 4)
        return;
    // The full dot colour sits at entry 1 in a 1-bit picture and at entry 3 in a 4-bit one, whose
    // entries 1 and 2 are the greys between.
    const uint32_t last = d.bpp() == 1 ? 1 : 3;
    dib_set_palette_entry(d, 0, c.background);
    dib_set_palette_entry(d, last, c.pixel);
    if (d.bpp() == 4) {
        dib_set_palette_entry(d, 1, mix(c.background, c.pixel, 35));
        dib_set_palette_entry(d, 2, mix(c.background, c.pixel, 70));
    }
}

// Copies src (24 bits) onto dst at x, y; the parts outside dst are left out.
void blit(DibImage& dst, const DibImage& src, int x, int y)
{
    for (int row = 0; row < src.height(); ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= dst.height())
            continue;
        // Clips left and right in source columns: with x = -5, a source 20 wide and a canvas 10
        // wide, columns 5 to 14 land on canvas columns 0 to 9.
        const int x0 = std::max(0, -x), x1 = std::min(src.width(), dst.width() - x);
        if (x1 <= x0)
            continue;
        std::memcpy(dst.row(ty) + 3 * (x + x0), src.row(row) + 3 * x0, size_t(3 * (x1 - x0)));
    }
}

// Draws the part (sx, sy, sw, sh) of src stretched over (x, y, w, h) of the canvas: nearest
// pixels, or area averages when smooth.
ImgStatus draw(DibImage& canvas, const DibImage& src, ComposeRect part, ComposeRect to, bool smooth)
{
    if (part.w < 1 || part.h < 1 || to.w < 1 || to.h < 1)
        return {};
    DibImage piece;
    if (ImgStatus s =
            dib_crop(src, piece, part.x, part.y, part.x + part.w - 1, part.y + part.h - 1);
        !s)
        return s;
    // blit copies three bytes a pixel, so the piece must have 24 bits by then, whatever depth src
    // has.
    if (ImgStatus s = dib_to_24(piece); !s)
        return s;
    if (to.w != part.w || to.h != part.h) {
        ImgStatus s =
            smooth ? dib_gdi_scale(piece, to.w, to.h, 0) : dib_resize(piece, to.w, to.h, 0);
        if (!s)
            return s;
    }
    blit(canvas, piece, to.x, to.y);
    return {};
}

// The frame over the whole canvas: in nine parts when it is square with a side divisible by
// 3 that fits the canvas, else stretched.
ImgStatus draw_frame(DibImage& canvas, const DibImage& frame)
{
    const int cw = canvas.width(), ch = canvas.height();
    const int side = frame.width();
    if (side == frame.height() && side % 3 == 0 && side <= cw && side <= ch) {
        const int c = side / 3;
        // A frame of side 60 on a 200 x 100 canvas has c = 20: columns start at 0, 20 and 180 with
        // widths 20, 160 and 20. Since the side fits the canvas, the middle parts never get
        // smaller than c.
        const int xs[3] = {0, c, cw - c}, ws[3] = {c, cw - 2 * c, c};
        const int ys[3] = {0, c, ch - c}, hs[3] = {c, ch - 2 * c, c};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (ImgStatus s = draw(canvas, frame, {i * c, j * c, c, c},
                                       {xs[i], ys[j], ws[i], hs[j]}, false);
                    !s)
                    return s;
        return {};
    }
    const bool same = frame.width() == cw && frame.height() == ch;
    return draw(canvas, frame, {0, 0, frame.width(), frame.height()}, {0, 0, cw, ch}, !same);
}

void replace(DibImage& d, BgrTriple from, BgrTriple to)
{
    const ColorRef f = colorref_of(from), t = colorref_of(to);
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            if (dib_pixel(d, x, y) == f)
                dib_set_pixel(d, x, y, t);
}

}  // namespace

bool compose_find_window(const DibImage& frame, ComposeRect& out)
{
    const int cx = frame.width() / 2, cy = frame.height() / 2;
    if (frame.empty() || !is(frame, cx, cy, COMPOSE_WINDOW))
        return false;
    // The growth tests the centre row and the centre column alone, so the magenta area has to be a
    // rectangle for the result to match it. If the centre row is magenta from 20 to 39 in a frame
    // 60 wide, it starts at 30 and ends with x = 20, w = 20.
    int x0 = cx, x1 = cx, y0 = cy, y1 = cy;
    while (x0 > 0 && is(frame, x0 - 1, cy, COMPOSE_WINDOW))
        --x0;
    while (x1 + 1 < frame.width() && is(frame, x1 + 1, cy, COMPOSE_WINDOW))
        ++x1;
    while (y0 > 0 && is(frame, cx, y0 - 1, COMPOSE_WINDOW))
        --y0;
    while (y1 + 1 < frame.height() && is(frame, cx, y1 + 1, COMPOSE_WINDOW))
        ++y1;
    out = {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    return true;
}

bool compose_nine_part(const DibImage& frame)
{
    return frame.width() == frame.height() && frame.width() % 3 == 0 && frame.width() < 100;
}

ImgStatus compose_hardcopy(const DibImage& screen, const ComposeOptions& opt, Composed& out)
{
    out = Composed{};
    out.framed = opt.frame && !opt.frame->empty();
    DibImage work;
    if (ImgStatus s = dib_rotate(work, screen, opt.picture_angle); !s)
        return s;
    // Without a frame, a deep picture or one that keeps its colours needs no canvas and leaves
    // here in its own depth. With a frame, shallow pictures are recoloured even when opt.recolour
    // is off.
    if (!out.framed && (work.bpp() >= 8 || !opt.recolour)) {
        out.picture = std::move(work);
        return {};
    }
    const bool shallow = work.bpp() <= 4;
    recolour(work, opt.colours);

    ComposeRect place{0, 0, work.width(), work.height()};
    int cw = work.width(), ch = work.height();
    DibImage frame;
    if (out.framed) {
        if (ImgStatus s = dib_rotate(frame, *opt.frame, opt.frame_angle); !s)
            return s;
        if (ImgStatus s = dib_to_24(frame); !s)
            return s;
        ComposeRect win;
        // The window must be measured before the canvas is allocated, because it sets cw, ch and
        // place. If none is found, they keep the size of the turned screen.
        out.window_found = compose_find_window(frame, win);
        if (out.window_found) {
            if (compose_nine_part(frame)) {
                // The borders keep their width and the window grows or shrinks to the screen: a
                // frame of 60 with a window of 20 around a screen 160 wide gives 60 - 20 + 160 =
                // 200.
                cw = frame.width() - win.w + work.width();
                ch = frame.height() - win.h + work.height();
            } else {
                cw = frame.width();
                ch = frame.height();
                place.w = win.w;
                place.h = win.h;
            }
            place.x = win.x;
            place.y = win.y;
        }
    }
    DibImage canvas;
    if (ImgStatus s = dib_alloc(canvas, cw, ch, 24, 0); !s)
        return s;
    if (out.framed) {
        if (opt.frame_key) {
            if (ImgStatus s = draw_frame(canvas, frame); !s)
                return s;
            // This copy is taken while the key colour and the cyan are still in the frame; the
            // frame is then drawn again with both replaced.
            out.frame_canvas = canvas;
            replace(frame, *opt.frame_key, {255, 255, 255});
        }
        // Painting comes after the key colour is replaced, so a paint colour equal to the key is
        // not turned white.
        replace(frame, COMPOSE_PAINT, shallow ? opt.colours.frame : BgrTriple{0, 0, 0});
        if (ImgStatus s = draw_frame(canvas, frame); !s)
            return s;
    }
    // Whole multiples repeat pixels evenly and stay sharp: 160 to 320 leaves no remainder, while
    // 160 to 400 leaves 80 and is smoothed if halftone is set.
    const bool exact = place.w % work.width() == 0 && place.h % work.height() == 0;
    if (ImgStatus s =
            draw(canvas, work, {0, 0, work.width(), work.height()}, place, opt.halftone && !exact);
        !s)
        return s;
    out.picture = std::move(canvas);
    return {};
}
