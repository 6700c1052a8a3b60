#include "ins_render.h"

#include <algorithm>
#include <cstdlib>

#include "imaging/picture/composite.h"
#include "ins_draw.h"
#include "ins_geometry.h"

namespace {

// Scale segments beyond the dialog's range come only from damaged files; such settings are
// not drawn (they would cost minutes of ticks).
constexpr int32_t MAX_SEGMENTS = 36;

// A surface of the size and depth asked: the one kept from the last render when it has them.
// Its pixels are whatever was drawn last: every use paints what it reads first.
bool surface(DibImage& d, int32_t width, int32_t height, int bpp)
{
    if (!d.empty() && d.width() == width && d.height() == height && d.bpp() == bpp)
        return true;
    return bool(dib_create(d, width, height, bpp, nullptr));
}

bool make_surfaces(const InsGeometry& g, InsSurfaces& s)
{
    return surface(s.canvas, g.canvas_w, g.canvas_h, 24) &&
           surface(s.mask, g.canvas_w, g.canvas_h, 1) && surface(s.image, g.w, g.h, 24) &&
           surface(s.piece, g.w, g.h, 24);
}

ColorRef complement(uint32_t colour)
{
    return (colour & INS_COLOUR_BITS) ^ INS_COLOUR_BITS;
}

PasteWeights weights(int32_t level)
{
    PasteWeights w{};
    ins_antialias_weights(level, w);
    return w;
}

// The image box of the canvas into `out` (w x h, 24 bits); what lies outside the canvas is
// `outside`.
void cut_box_into(DibImage& out, const DibImage& canvas, const InsGeometry& g, ColorRef outside)
{
    raster_fill(out, outside);
    raster_blit(out, canvas, -g.min_x, -g.min_y);
}

// The image box of the canvas as a new picture.
DibImage cut_box(const DibImage& canvas, const InsGeometry& g, ColorRef outside)
{
    DibImage out;
    if (dib_create(out, g.w, g.h, 24, nullptr))
        cut_box_into(out, canvas, g, outside);
    return out;
}

// The image box of the one-bit mask (outside the canvas: no ink).
DibImage cut_mask(const DibImage& mask, const InsGeometry& g)
{
    DibImage out;
    if (!dib_create(out, g.w, g.h, 1, nullptr))
        return out;
    const int x0 = std::max(0, g.min_x), x1 = std::min(mask.width(), g.min_x + g.w);
    const int y0 = std::max(0, g.min_y), y1 = std::min(mask.height(), g.min_y + g.h);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (dib_get_index(mask, x, y))
                dib_put_index(out, x - g.min_x, y - g.min_y, 1);
    return out;
}

// Cuts the canvas and pastes it onto dst through the key with the level's smoothing; false
// when memory ran short.
bool paste_canvas(DibImage& dst, InsSurfaces& s, const InsGeometry& g, ColorRef key, int32_t level)
{
    cut_box_into(s.piece, s.canvas, g, key);
    return bool(dib_paste_smooth(&dst, s.piece, key, 0, 0, weights(level)));
}

// Ink of the mask in a colour onto the canvas (the quick render's texts).
void paint_mask(DibImage& canvas, const DibImage& mask, ColorRef colour)
{
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (dib_get_index(mask, x, y))
                raster_pixel(canvas, x, y, colour);
}

void measure_labels(InstrumentModel& m)
{
    InsGeometry& g = m.geo;
    g.label_count = g.label_max_w = g.label_max_h = 0;
    g.labels = {};
    const std::string& text = m.settings.scale_text;
    if (text.empty())
        return;
    const LabelFont* font = ins_font(m, InsFontRole::SCALE, m.settings.scale_font);
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(text.find(';', at), text.size());
        if (g.label_count < INS_MAX_LABELS) {
            InsLabel& label = g.labels[size_t(g.label_count++)];
            label.text = text.substr(at, std::min<size_t>(end - at, INS_LABEL_CHARS));
            if (!label.text.empty() && font) {
                label.width = font->text_width(label.text);
                label.height = font->text_height();
                g.label_max_w = std::max(g.label_max_w, label.width);
                g.label_max_h = std::max(g.label_max_h, label.height);
            }
        }
        if (end >= text.size())
            break;
        at = end + 1;
    }
}

bool drawable(const InstrumentSettings& s)
{
    auto fits = [](int32_t v) { return v >= -INS_CANVAS_MAX && v <= INS_CANVAS_MAX; };
    return s.main_segments <= MAX_SEGMENTS && s.sub_segments <= MAX_SEGMENTS &&
           fits(s.width_begin) && fits(s.width_end) && fits(s.main_width) && fits(s.sub_width);
}

// Everything that does not move: base layer, rotation-point layer, frame layer. False when
// memory ran short (the layers are then incomplete and must not be used).
bool build_layers(InstrumentModel& m, InsSurfaces& sf)
{
    bool ok = true;
    const InstrumentSettings& s = m.settings;
    const InsGeometry& g = m.geo;
    InsDraw d{.m = m, .canvas = &sf.canvas, .mask = &sf.mask};
    m.frame_list.transparent = s.transparent & INS_TRANSPARENT_USED ? 1 : 0;
    m.frame_list.key = bgr_of(s.transparent & INS_COLOUR_BITS);

    // Background colour and picture, the transparent colour's pixels kept exact.
    const DibImage& background = m.pictures[INS_PICTURE_BACKGROUND];
    raster_fill(sf.image, s.background_colour & INS_COLOUR_BITS);
    ins_draw_background_picture(sf.image, 0, 0, g.w, g.h, s.fit, background, InsStretch::SMOOTH);
    if (!dib_duplicate(sf.image, m.base_layer))
        return false;
    if (s.transparent & INS_TRANSPARENT_USED && !background.empty()) {
        raster_fill(sf.image, s.background_colour & INS_COLOUR_BITS);
        ins_draw_background_picture(sf.image, 0, 0, g.w, g.h, s.fit, background, InsStretch::PLAIN);
        ok = ok &&
             dib_paste_key_pixels(m.base_layer, sf.image, s.transparent & INS_COLOUR_BITS, 0, 0);
    }

    // Circles, a pie cut to a ring sector by the next circle.
    for (int c = INS_CIRCLE_REAR; c < INS_CIRCLES; ++c) {
        const int32_t size = s.circle_size[size_t(c)];
        const uint32_t colour = s.circle_colour[size_t(c)];
        if (size <= 0)
            continue;
        const ColorRef key = complement(colour);
        raster_fill(sf.canvas, key);
        ins_disk(d, size, colour);
        if (c < INS_CIRCLE_FRONT && colour & INS_PIE)
            ins_disk(d, s.circle_size[size_t(c) + 1], key);
        ok = ok && paste_canvas(m.base_layer, sf, g, key, s.aa_background);
    }

    // Scale: rings (a pie less the inner disk), sub ticks, main ticks.
    if (s.main_segments > 0) {
        auto ring = [&](int32_t offset, int32_t length, uint32_t colour) {
            const ColorRef key = complement(colour);
            raster_fill(sf.canvas, key);
            ins_disk(d, s.length_begin + offset + 1 + length, (colour & INS_COLOUR_BITS) | INS_PIE);
            ins_disk(d, s.length_begin + offset + 1, key);
            ok = ok && paste_canvas(m.base_layer, sf, g, key, s.aa_scale);
        };
        if (!(s.main_ring & INS_RING_OFF))
            ring(s.main_offset, s.main_length, s.main_ring);
        if (s.sub_segments > 1 && !(s.sub_ring & INS_RING_OFF))
            ring(s.sub_offset, s.sub_length, s.sub_ring);
        if (s.sub_segments > 1) {
            const ColorRef key = complement(s.sub_tick_colour);
            raster_fill(sf.canvas, key);
            ins_sub_ticks(d, key);
            ok = ok && paste_canvas(m.base_layer, sf, g, key, s.aa_scale);
        }
        const ColorRef key = complement(s.main_tick_colour);
        raster_fill(sf.canvas, key);
        ins_main_ticks(d, key);
        ok = ok && paste_canvas(m.base_layer, sf, g, key, s.aa_scale);
    }

    // Texts through the one-bit mask.
    auto text_layer = [&](uint32_t colour, auto&& draw) {
        dib_clear(sf.mask);
        draw();
        const ColorRef key = complement(colour);
        DibImage mono;
        DibImage cut = cut_mask(sf.mask, g);
        ok = ok && !cut.empty() && ins_mono_picture(mono, cut, key, colour & INS_COLOUR_BITS) &&
             dib_paste_smooth(&m.base_layer, mono, key, 0, 0, weights(s.aa_text));
    };
    if (const LabelFont* font =
            s.static_text.empty() ? nullptr : ins_font(m, InsFontRole::STATIC, s.static_font))
        text_layer(s.static_text_colour, [&] { ins_static_text(d, *font); });
    if (const LabelFont* font =
            g.label_count > 0 ? ins_font(m, InsFontRole::SCALE, s.scale_font) : nullptr)
        text_layer(s.scale_text_colour, [&] { ins_scale_texts(d, font); });

    // The rotation-point disk on its key.
    if (s.rp_size > 0) {
        const ColorRef key = complement(s.rp_colour);
        raster_fill(sf.canvas, key);
        ins_disk(d, s.rp_size, s.rp_colour & INS_COLOUR_BITS);
        m.rp_layer = cut_box(sf.canvas, g, key);
        ok = ok && !m.rp_layer.empty();
    }

    // The frame picture, smooth, with the exact key pixels of a plain copy.
    const DibImage& frame = m.pictures[INS_PICTURE_FRAME];
    if (!frame.empty()) {
        DibImage crisp;
        ins_draw_frame_picture(sf.image, frame, InsStretch::PLAIN);
        ok = ok && dib_duplicate(sf.image, crisp);
        ins_draw_frame_picture(sf.image, frame, InsStretch::SMOOTH);
        ok = ok && dib_duplicate(sf.image, m.frame_layer);
        ok = ok &&
             dib_paste_key_pixels(m.frame_layer, crisp, dib_pixel(crisp, g.w / 2, g.h / 2), 0, 0);
    }
    return ok;
}

// Frame a from the layers into its slot of the frame list; false (the slot left empty) when
// memory ran short.
bool render_into_slot(InstrumentModel& m, InsSurfaces& sf, int a)
{
    const InstrumentSettings& s = m.settings;
    const InsGeometry& g = m.geo;
    DibImage& slot = m.frame_list.images[size_t(a)];
    std::vector<DibImage>& spare = m.surfaces.spare;
    if (slot.empty() && !spare.empty()) {  // its block serves the copy
        slot = std::move(spare.back());
        spare.pop_back();
    }
    if (!dib_duplicate(m.base_layer, slot))
        return false;
    bool ok = true;
    if (a > 0) {
        const ColorRef key = complement(s.indicator_colour);
        raster_fill(sf.canvas, key);
        InsDraw d{.m = m, .canvas = &sf.canvas, .mask = &sf.mask};
        ins_indicator(d, ins_frame_angle(s, g, a));
        ok = paste_canvas(slot, sf, g, key, s.aa_indicator);
    }
    if (s.rp_size > 0 && !m.rp_layer.empty())
        ok = ok && dib_paste_smooth(&slot, m.rp_layer, complement(s.rp_colour), 0, 0,
                                    weights(s.aa_foreground));
    if (!m.frame_layer.empty())
        ok =
            ok && dib_paste_smooth(&slot, m.frame_layer, dib_pixel(m.frame_layer, g.w / 2, g.h / 2),
                                   0, 0, weights(s.aa_foreground));
    if (!ok) {
        dib_free(slot);
        return false;
    }
    ImageList& list = m.frame_list;
    list.first = list.count == 0 ? uint16_t(a) : std::min(list.first, uint16_t(a));
    ++list.count;
    list.delay[size_t(a)] = 1;
    return true;
}

// False when memory ran short (the target is then left as it was).
bool quick_render(InstrumentModel& m, InsSurfaces& sf, DibImage* target)
{
    const InstrumentSettings& s = m.settings;
    const InsGeometry& g = m.geo;
    InsDraw d{.m = m, .canvas = &sf.canvas, .mask = &sf.mask};
    raster_fill(sf.canvas, s.background_colour & INS_COLOUR_BITS);
    ins_draw_background_picture(sf.canvas, g.min_x, g.min_y, g.w, g.h, s.fit,
                                m.pictures[INS_PICTURE_BACKGROUND], InsStretch::PLAIN);
    for (int c = INS_CIRCLE_REAR; c < INS_CIRCLES; ++c)
        ins_disk(d, s.circle_size[size_t(c)], s.circle_colour[size_t(c)]);
    ins_quick_scale(d);
    if (const LabelFont* font =
            s.static_text.empty() ? nullptr : ins_font(m, InsFontRole::STATIC, s.static_font)) {
        dib_clear(sf.mask);
        ins_static_text(d, *font);
        paint_mask(sf.canvas, sf.mask, s.static_text_colour & INS_COLOUR_BITS);
    }
    if (const LabelFont* font =
            g.label_count > 0 ? ins_font(m, InsFontRole::SCALE, s.scale_font) : nullptr) {
        dib_clear(sf.mask);
        ins_scale_texts(d, font);
        paint_mask(sf.canvas, sf.mask, s.scale_text_colour & INS_COLOUR_BITS);
    }
    ins_indicator(d, s.counter_clockwise ? g.end_deg : g.begin_deg);
    ins_disk(d, s.rp_size, s.rp_colour & INS_COLOUR_BITS);
    DibImage picture = cut_box(sf.canvas, g, s.background_colour & INS_COLOUR_BITS);
    if (picture.empty())
        return false;
    const DibImage& frame = m.pictures[INS_PICTURE_FRAME];
    if (!frame.empty()) {
        raster_blit(sf.image, picture, 0, 0);
        ins_draw_frame_picture(sf.image, frame, InsStretch::PLAIN);
        if (!dib_paste_keyed(picture, sf.image, dib_pixel(sf.image, g.w / 2, g.h / 2), 0, 0))
            return false;
    }
    if (target)
        *target = std::move(picture);
    return true;
}

}  // namespace

namespace {

// Radii and canvas (steps 2 and 3 of the measuring pass); false when it would be too large.
bool place_canvas(InstrumentModel& m)
{
    const InstrumentSettings& s = m.settings;
    InsGeometry& g = m.geo;
    const int64_t lb = s.length_begin;
    const int64_t tick_out = std::max<int64_t>(int64_t(s.main_offset) + s.main_length,
                                               int64_t(s.sub_offset) + s.sub_length);
    const int64_t text_radius =
        lb + (tick_out + std::min(s.main_offset, s.sub_offset)) / 2 + s.text_offset;
    const int64_t r =
        std::max({std::abs(int64_t(s.length_end)), std::abs(lb), lb + s.main_offset + s.main_length,
                  lb + s.sub_offset + s.sub_length});
    int64_t cx = std::max(r, text_radius + g.label_max_w) + 4;
    int64_t cy_up = std::max(r, text_radius + g.label_max_h) + 4;
    int64_t width = 2 * cx, height = 2 * cy_up;
    if (s.border_left > 0) {
        width += s.border_left;
        cx += s.border_left;
    }
    if (s.border_right > 0)
        width += s.border_right;
    if (s.border_top > 0)
        height += s.border_top;
    if (s.border_bottom > 0) {
        height += s.border_bottom;
        cy_up += s.border_bottom;
    }
    if (width < 1 || height < 1 || width > INS_CANVAS_MAX || height > INS_CANVAS_MAX ||
        std::abs(text_radius) > INS_CANVAS_MAX)
        return false;
    g.text_radius = int(text_radius);
    g.cx = int(cx);
    g.cy_up = int(cy_up);
    g.canvas_w = int(width);
    g.canvas_h = int(height);
    return true;
}

// The box from what labels, scale and indicator touch, then the borders with their sign
// (steps 4 and 7 to 9); false when no image is left or it is too large.
bool place_box(InstrumentModel& m, int frames)
{
    const InstrumentSettings& s = m.settings;
    InsGeometry& g = m.geo;
    g.min_x = g.canvas_w;
    g.min_y = g.canvas_h;
    g.max_x = g.max_y = 0;
    g.measuring = true;
    InsDraw d{.m = m};
    ins_scale_texts(d, nullptr);
    ins_quick_scale(d);
    for (int i = 1; i <= frames; ++i) {
        double angle = g.begin_deg;
        if (frames > 1)
            angle -= (i - 1) * double(g.sweep) / (frames - 1);
        ins_indicator(d, angle < 0 ? angle + 360 : angle);
    }
    g.measuring = false;
    const int64_t min_x = int64_t(g.min_x) - s.border_left, min_y = int64_t(g.min_y) - s.border_top;
    const int64_t max_x = int64_t(g.max_x) + s.border_right,
                  max_y = int64_t(g.max_y) + s.border_bottom;
    const int64_t w = max_x - min_x + 1, h = max_y - min_y + 1;
    if (w < 1 || h < 1 || w > INS_CANVAS_MAX || h > INS_CANVAS_MAX)
        return false;
    g.min_x = int(min_x);
    g.min_y = int(min_y);
    g.max_x = int(max_x);
    g.max_y = int(max_y);
    g.w = int(w);
    g.h = int(h);
    g.rp_x = g.cx - g.min_x;
    g.rp_y = g.canvas_h - g.cy_up - g.min_y;
    return true;
}

}  // namespace

bool ins_measure(InstrumentModel& m)
{
    const InstrumentSettings& s = m.settings;
    InsGeometry& g = m.geo;
    g.frames = 0;
    if (!drawable(s))
        return false;
    measure_labels(m);
    if (!place_canvas(m))
        return false;
    g.begin_deg = ins_math_angle(s.angle_begin);
    g.end_deg = ins_math_angle(s.angle_end);
    g.sweep = ins_sweep(g.begin_deg, g.end_deg);
    const int frames = ins_frame_count(s, g.sweep);
    if (!place_box(m, frames))
        return false;
    g.frames = frames;
    return true;
}

int ins_render_frame(InstrumentModel& m, DibImage* target, int a, bool quick)
{
    if (quick)
        a = 1;
    if ((a <= 1 || m.geo.frames == 0) && !ins_measure(m))
        return 0;
    const int frames = m.geo.frames;
    if (a < 0 || a > frames)
        return 0;
    ImageList& list = m.frame_list;
    const bool cached = !quick && !list.images[size_t(a)].empty();
    if (!cached) {
        InsSurfaces& sf = m.surfaces;
        if (!make_surfaces(m.geo, sf))
            return 0;
        if (quick)
            return quick_render(m, sf, target) ? frames : 0;
        if (list.count == 0) {
            ins_frames_clear(m);
            if (!build_layers(m, sf)) {
                ins_frames_clear(m);  // the next render builds them afresh
                return 0;
            }
        }
        if (!render_into_slot(m, sf, a))
            return 0;
    }
    if (target && !dib_duplicate(list.images[size_t(a)], *target))
        return 0;
    return frames;
}
