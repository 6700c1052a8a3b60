#include "ins_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "imaging/picture/resize.h"
#include "ins_geometry.h"

namespace {

// The rotation point's canvas row.
int rp_row(const InsGeometry& g)
{
    return g.canvas_h - g.cy_up;
}

double main_step(const InsGeometry& g, const InstrumentSettings& s)
{
    return double(g.sweep) / double(s.main_segments);
}

// Draws one text into the mask with its top-left corner at (x, y).
void ins_text_out(InsDraw& d, const LabelFont& font, int x, int y, const std::string& text)
{
    if (d.mask && !d.m.geo.measuring)
        font.draw(*d.mask, x, y, text, -1, false);
}

// A cut-out of src (sx, sy, sw x sh), stretched to dw x dh.
bool stretch(const DibImage& src, int sx, int sy, int sw, int sh, int dw, int dh, InsStretch mode,
             DibImage& out)
{
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1)
        return false;
    if (!dib_crop(src, out, sx, sy, sx + sw - 1, sy + sh - 1))
        return false;
    if (sw == dw && sh == dh)
        return true;
    return mode == InsStretch::PLAIN ? bool(dib_resize(out, dw, dh, 0))
                                     : bool(dib_gdi_scale(out, dw, dh, 0));
}

void stretch_onto(DibImage& surface, const DibImage& src, int sx, int sy, int sw, int sh, int x,
                  int y, int dw, int dh, InsStretch mode)
{
    DibImage piece;
    if (stretch(src, sx, sy, sw, sh, dw, dh, mode, piece))
        raster_blit(surface, piece, x, y);
}

}  // namespace

void ins_extend_box(InsGeometry& g, int x, int y)
{
    if (!g.measuring)
        return;
    g.min_x = std::min(g.min_x, x);
    g.max_x = std::max(g.max_x, x);
    g.min_y = std::min(g.min_y, y);
    g.max_y = std::max(g.max_y, y);
}

void ins_radial_line(InsDraw& d, double angle, int r1, int r2)
{
    InsGeometry& g = d.m.geo;
    const InsPoint a = ins_point(g, r1, angle), b = ins_point(g, r2, angle);
    ins_extend_box(g, a.x, a.y);
    ins_extend_box(g, b.x, b.y);
    if (!g.measuring && d.canvas)
        raster_thick_line(*d.canvas, a, b, d.pen_width, d.pen);
}

void ins_disk(InsDraw& d, int size, uint32_t colour)
{
    const InsGeometry& g = d.m.geo;
    if (size <= 0 || g.measuring || !d.canvas)
        return;
    const ColorRef c = colour & INS_COLOUR_BITS;
    // A disk larger than the canvas covers it whole: no larger one is needed.
    size = int(std::min<int64_t>(size, 2 * (int64_t(g.canvas_w) + g.canvas_h) + 2));
    if (g.sweep == 360 || !(colour & INS_PIE))
        raster_disk(*d.canvas, g.cx, rp_row(g), size, c);
    else
        raster_pie(*d.canvas, g.cx, rp_row(g), size, ins_point(g, size, g.end_deg),
                   ins_point(g, size, g.begin_deg), c);
}

void ins_needle_polygon(InsDraw& d, double t, int a, int b, int c, int e)
{
    InsGeometry& g = d.m.geo;
    InsPoint p[4];
    p[0] = p[1] = ins_point(g, a, t);
    p[2] = p[3] = ins_point(g, b, t);
    double u = t - 90;
    if (u < 0)
        u += 360;
    auto widen = [&](InsPoint& near, InsPoint& far, int width) {
        const int gx = ins_nint(width * std::cos(u * M_PI / 180.0));
        const int gy = ins_nint(width * std::sin(u * M_PI / 180.0));
        near = {near.x - gx / 2, near.y + gy / 2};
        far = {near.x + gx, near.y - gy};
    };
    if (c > 1)
        widen(p[0], p[1], c);
    if (e > 1)
        widen(p[3], p[2], e);
    for (const InsPoint& q : p)
        ins_extend_box(g, q.x, q.y);
    if (g.measuring || !d.canvas)
        return;
    InsPointF f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = {double(p[i].x), double(p[i].y)};
    raster_polygon(*d.canvas, f, d.pen);
    for (int i = 0; i < 4; ++i)
        raster_line(*d.canvas, p[i], p[(i + 1) % 4], d.pen);
}

void ins_indicator(InsDraw& d, double angle)
{
    const InstrumentSettings& s = d.m.settings;
    d.pen = s.indicator_colour & INS_COLOUR_BITS;
    ins_needle_polygon(d, angle, s.length_end, s.length_begin, s.width_end, s.width_begin);
}

void ins_ring_spokes(InsDraw& d, int offset, int length, uint32_t colour, int step)
{
    const InsGeometry& g = d.m.geo;
    if (colour & INS_RING_OFF || step <= 0)
        return;
    d.pen = colour & INS_COLOUR_BITS;
    d.pen_width = step + 1;
    const int inner = d.m.settings.length_begin + offset, outer = inner + length;
    const double spokes = 2 * M_PI * double(outer) * g.sweep / 360.0 / step;
    if (!(spokes >= 2))  // one spoke or none: both ends are left out, nothing is drawn
        return;
    const int n = int(std::min(spokes, 1e6));
    const double delta = double(g.sweep) / n;
    double angle = g.begin_deg;
    for (int i = 1; i < n; ++i) {
        angle = ins_step_clockwise(angle, delta);
        ins_radial_line(d, angle, inner, outer);
    }
}

void ins_quick_scale(InsDraw& d)
{
    const InstrumentSettings& s = d.m.settings;
    const InsGeometry& g = d.m.geo;
    if (s.main_segments <= 0)
        return;
    ins_ring_spokes(d, s.main_offset, s.main_length, s.main_ring, 5);
    if (s.sub_segments > 1)
        ins_ring_spokes(d, s.sub_offset, s.sub_length, s.sub_ring, 5);
    const double step = main_step(g, s);
    const double substep = s.sub_segments > 1 ? step / s.sub_segments : 0;
    double angle = g.begin_deg;
    for (int i = 0; i <= s.main_segments; ++i) {
        if (s.sub_segments > 1 && i < s.main_segments) {
            d.pen = s.sub_tick_colour & INS_COLOUR_BITS;
            d.pen_width = s.sub_width;
            for (int j = 1; j < s.sub_segments; ++j)
                ins_radial_line(d, ins_step_clockwise(angle, j * substep),
                                s.length_begin + s.sub_offset,
                                s.length_begin + s.sub_offset + s.sub_length);
        }
        d.pen = s.main_tick_colour & INS_COLOUR_BITS;
        d.pen_width = s.main_width;
        ins_radial_line(d, angle, s.length_begin + s.main_offset,
                        s.length_begin + s.main_offset + s.main_length);
        angle = ins_step_clockwise(angle, step);
    }
}

void ins_main_ticks(InsDraw& d, ColorRef key)
{
    const InstrumentSettings& s = d.m.settings;
    const InsGeometry& g = d.m.geo;
    d.pen = s.main_tick_colour & INS_COLOUR_BITS;
    d.pen_width = s.main_width;
    const double step = main_step(g, s);
    for (int i = 0; i <= s.main_segments; ++i)
        ins_radial_line(d, ins_step_clockwise(g.begin_deg, i * step), 0,
                        s.length_begin + s.main_offset + s.main_length);
    ins_disk(d, s.length_begin + s.main_offset + 1, key);
}

void ins_sub_ticks(InsDraw& d, ColorRef key)
{
    const InstrumentSettings& s = d.m.settings;
    const InsGeometry& g = d.m.geo;
    d.pen = s.sub_tick_colour & INS_COLOUR_BITS;
    d.pen_width = s.sub_width;
    const double step = main_step(g, s);
    const double substep = s.sub_segments > 1 ? step / s.sub_segments : 0;
    for (int i = 0; i < s.main_segments; ++i)
        for (int j = 1; j < s.sub_segments; ++j)
            ins_radial_line(
                d, ins_step_clockwise(ins_step_clockwise(g.begin_deg, i * step), j * substep), 0,
                s.length_begin + s.sub_offset + s.sub_length);
    ins_disk(d, s.length_begin + s.sub_offset + 1, key);
}

const LabelFont* ins_font(InstrumentModel& m, InsFontRole role, const InstrumentFont& spec)
{
    LabelFontSpec f;
    f.face = spec.face;
    f.font_file = m.font_file;
    f.em_pixels = std::clamp(ins_nint(double(spec.size) * 96.0 / 72.0), 1, 1000);
    f.weight = spec.weight;
    f.italic = spec.italic != 0;
    f.charset = spec.charset;
    InsFontSlot& slot = m.fonts[size_t(role)];
    if (!slot.tried || !(slot.spec == f)) {
        slot.spec = f;
        slot.tried = true;
        slot.font = std::make_unique<LabelFont>();
        if (!slot.font->open(f))
            slot.font.reset();
    }
    return slot.font.get();
}

void ins_scale_texts(InsDraw& d, const LabelFont* font)
{
    const InstrumentSettings& s = d.m.settings;
    InsGeometry& g = d.m.geo;
    if (g.label_count <= 0)
        return;
    const bool full_circle = g.begin_deg == g.end_deg;
    const int gaps = full_circle ? g.label_count : g.label_count - 1;
    const double step = gaps > 0 ? double(g.sweep) / gaps : 0;  // one label stands at the start
    double angle = s.counter_clockwise ? g.end_deg : g.begin_deg;
    for (int i = 0; i < g.label_count; ++i) {
        const InsLabel& label = g.labels[size_t(i)];
        if (!label.text.empty()) {
            const InsPoint p = ins_point(g, g.text_radius, angle);
            const int left = p.x - label.width / 2, top = p.y - label.height / 2;
            if (font)
                ins_text_out(d, *font, left, top, label.text);
            ins_extend_box(g, left, top);
            ins_extend_box(g, left + label.width - 1, top + label.height - 1);
        }
        angle = s.counter_clockwise ? ins_step_counter_clockwise(angle, step)
                                    : ins_step_clockwise(angle, step);
    }
}

void ins_static_text(InsDraw& d, const LabelFont& font)
{
    const InstrumentSettings& s = d.m.settings;
    const InsGeometry& g = d.m.geo;
    if (s.static_text.empty())
        return;
    std::vector<std::string> lines(1);
    for (char c : s.static_text) {
        if (c == '|')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    const int64_t line_h = font.text_height();
    int64_t top =
        g.min_y + g.h - int64_t(g.h) * s.static_y / 200 - line_h * int64_t(lines.size()) / 2;
    for (const std::string& line : lines) {
        const int64_t left = g.min_x + int64_t(s.static_x) * g.w / 200 - font.text_width(line) / 2;
        if (std::abs(left) < INS_CANVAS_MAX * 4 && std::abs(top) < INS_CANVAS_MAX * 4)
            ins_text_out(d, font, int(left), int(top), line);
        top += line_h;
    }
}

void ins_draw_background_picture(DibImage& surface, int x, int y, int w, int h, int fit,
                                 const DibImage& picture, InsStretch mode)
{
    if (picture.empty())
        return;
    const int pw = picture.width(), ph = picture.height();
    int sw = pw, sh = ph, dw = w, dh = h;
    if (!(fit & 1)) {
        if (pw < w)
            dw = pw;
        else
            sw = w;
    }
    if (!(fit & 2)) {
        if (ph < h)
            dh = ph;
        else
            sh = h;
    }
    stretch_onto(surface, picture, 0, 0, sw, sh, x, y, dw, dh, mode);
}

void ins_draw_frame_picture(DibImage& surface, const DibImage& picture, InsStretch mode)
{
    if (picture.empty() || surface.empty())
        return;
    const int w = surface.width(), h = surface.height();
    const int side = picture.width();
    if (side != picture.height() || side % 3 != 0 || w < side || h < side) {
        stretch_onto(surface, picture, 0, 0, side, picture.height(), 0, 0, w, h, mode);
        return;
    }
    // Nine slices: corners as they are, edges and centre stretched (nearest pixels).
    const int t = side / 3;
    const int col_src[] = {0, t, 2 * t}, col_dst[] = {0, t, w - t}, col_w[] = {t, w - 2 * t, t};
    const int row_src[] = {0, t, 2 * t}, row_dst[] = {0, t, h - t}, row_h[] = {t, h - 2 * t, t};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            stretch_onto(surface, picture, col_src[c], row_src[r], t, t, col_dst[c], row_dst[r],
                         col_w[c], row_h[r], InsStretch::PLAIN);
}

bool ins_mono_picture(DibImage& picture, const DibImage& mask, ColorRef colour0, ColorRef colour1)
{
    dib_free(picture);
    if (mask.empty() || mask.bpp() != 1 || !dib_duplicate(mask, picture))
        return false;
    dib_set_palette_entry(picture, 0, bgr_of(colour0));
    dib_set_palette_entry(picture, 1, bgr_of(colour1));
    picture.set_x_ppm(picture.width() * 10);
    picture.set_y_ppm(picture.width() * 10);
    return true;
}
