// The shapes of a gauge, drawn on the renderer's canvas around the rotation point of the
// current geometry. Most of them serve two passes: while the geometry's measuring flag is set
// they draw nothing and only widen the image box with the points they would touch.
#pragma once

#include "imaging/fonts/winfont.h"
#include "ins_model.h"
#include "ins_raster.h"

// The drawing state of one call: the canvas (24 bits, canvas_w x canvas_h), the one-bit text
// mask of the same size, and the pen of lines.
struct InsDraw {
    InstrumentModel& m;
    DibImage* canvas = nullptr;
    DibImage* mask = nullptr;
    ColorRef pen = 0;
    int pen_width = 1;
};

// Picture stretching: nearest pixels, or an averaging resample.
enum class InsStretch { PLAIN, SMOOTH };

// Measuring pass only: the box takes in the point.
void ins_extend_box(InsGeometry& g, int x, int y);

// A line with the current pen between the points at distances r1 and r2; both widen the box.
void ins_radial_line(InsDraw& d, double angle, int r1, int r2);

// Disk of radius size around the rotation point, or a pie over the sweep when the colour has
// INS_PIE and the sweep is below 360; nothing for size 0 or less.
void ins_disk(InsDraw& d, int size, uint32_t colour);

// Quadrilateral from distance a (width c) to distance b (width e) at angle t; its corners
// widen the box.
void ins_needle_polygon(InsDraw& d, double t, int a, int b, int c, int e);

// The indicator at an angle in its colour.
void ins_indicator(InsDraw& d, double angle);

// A tick ring as radial strokes of width step + 1 (nothing when the ring is off).
void ins_ring_spokes(InsDraw& d, int offset, int length, uint32_t colour, int step);

// Rings, sub ticks and main ticks drawn directly.
void ins_quick_scale(InsDraw& d);

// The ticks of the layered render, their inner part cut away with a disk of the key.
void ins_main_ticks(InsDraw& d, ColorRef key);
void ins_sub_ticks(InsDraw& d, ColorRef key);

// Font of an instrument text (character height nint(size x 96 / 72) pixels), opened again only
// when its description changed since the role's last one; null when it cannot be opened.
const LabelFont* ins_font(InstrumentModel& m, InsFontRole role, const InstrumentFont& spec);

// The labels around the text circle into the mask (font unused while measuring).
void ins_scale_texts(InsDraw& d, const LabelFont* font);

// The fixed text into the mask, placed by static_x and static_y; it never widens the box.
void ins_static_text(InsDraw& d, const LabelFont& font);

// The background picture into the w x h area at (x, y) of the surface, cut or stretched as
// fit says.
void ins_draw_background_picture(DibImage& surface, int x, int y, int w, int h, int fit,
                                 const DibImage& picture, InsStretch mode);

// The frame picture over the whole surface: nine slices when it is a square whose side is a
// multiple of 3 no larger than the surface, else stretched as a whole.
void ins_draw_frame_picture(DibImage& surface, const DibImage& picture, InsStretch mode);

// A one-bit picture of the mask with colour 0 and colour 1 as its two colours.
bool ins_mono_picture(DibImage& picture, const DibImage& mask, ColorRef colour0, ColorRef colour1);
