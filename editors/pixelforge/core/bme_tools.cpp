// Drawing steps of the tools.
#include "pixelforge/core/bme_tools.h"

#include "pixelforge/core/bme_text.h"

#include <algorithm>
#include <cstdlib>

// Carries out one step of a stroke on the working bitmap, from the tool, points and colour held in
// the state. Shapes are redrawn from the current undo state on each drag step, while dots build
// up; storing the result is left to the caller. An arc is a quarter of an outline ellipse drawn in
// a scratch raster, and its two end points are set separately.
void bme_arc(Raster& r, int32_t sx, int32_t sy, int32_t cx, int32_t cy, int arc_flip,
             ColorRef colour)
{
    const int32_t left = std::min(sx, cx), top = std::min(sy, cy);
    const int32_t w = std::abs(cx - sx) + 1, h = std::abs(cy - sy) + 1;
    int q = cx > sx ? (cy > sy ? 0 : 2) : (cy < sy ? 1 : 3);
    // Flipping swaps 0 with 1 and 2 with 3, the two quarters that join the same corners but bend
    // opposite ways. A stroke from (10,10) to (14,12) has w = 5, h = 3 and q = 0, the top right
    // quarter; flipped, it takes the bottom left.
    q ^= arc_flip ? 1 : 0;
    // The whole ellipse of 2w x 2h; the quarter of it that joins the stroke's two corners.
    Raster scratch = raster_make(2 * w, 2 * h, true, RASTER_BLACK);
    if (scratch.empty())
        return;
    raster_ellipse(scratch, 0, 0, 2 * w - 1, 2 * h - 1, RASTER_WHITE, false);
    const int32_t qx = q == 0 || q == 2 ? w : 0, qy = q == 1 || q == 2 ? h : 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (scratch.at(qx + x, qy + y) == RASTER_WHITE)
                raster_set(r, left + x, top + y, colour);
    raster_set(r, cx, cy, colour);
    raster_set(r, sx, sy, colour);
}

void bme_draw_tool(PixelForgeState& st, int phase)
{
    Raster& work = st.work_bitmap;
    if (work.empty())
        return;
    // Wipes the shape of the previous step. Dots are spared once a dot has been drawn, as each
    // step adds to the trail.
    if (phase == DRAW_STEP && !(st.drag_tool == TOOL_DOTS && st.last_drawn_tool == TOOL_DOTS))
        work = bme_undo_bitmap(st, st.undo_index);
    st.last_drawn_tool = st.drag_tool;
    const bool inverse = st.colours <= 2 && st.colour_mode == COLOUR_INVERSE;
    // Chosen once at the press, so the whole stroke keeps one colour even where it crosses its own
    // pixels.
    if (phase == DRAW_PRESS && inverse)
        st.draw_colour = raster_get(work, st.start_x, st.start_y) ^ 0xFFFFFF;
    const ColorRef ink = st.draw_colour;
    const int32_t sx = st.start_x, sy = st.start_y, px = st.prev_x, py = st.prev_y;
    const int32_t cx = st.cur_x, cy = st.cur_y;
    switch (st.drag_tool) {
    case TOOL_DOTS:
        // Fills the gap when the pointer jumped; neighbouring points, diagonal ones included,
        // already touch.
        if (std::abs(cx - px) > 1 || std::abs(cy - py) > 1)
            raster_line(work, px, py, cx, cy, ink);
        raster_set(work, cx, cy, ink);
        break;
    case TOOL_LINES: raster_line(work, sx, sy, cx, cy, ink); break;
    case TOOL_ARCS:
        if (cx == sx || cy == sy)
            raster_line(work, sx, sy, cx, cy, ink);
        else
            bme_arc(work, sx, sy, cx, cy, st.arc_flip, ink);
        break;
    case TOOL_RECTS:
    case TOOL_ELLIPSES: {
        if (cx == sx && cy == sy) {
            raster_set(work, cx, cy, ink);
            break;
        }
        const int32_t l = std::min(sx, cx), t = std::min(sy, cy);
        const int32_t r = std::max(sx, cx), b = std::max(sy, cy);
        if (st.drag_tool == TOOL_RECTS)
            raster_rect(work, l, t, r, b, ink, st.rect_solid != 0);
        else
            raster_ellipse(work, l, t, r, b, ink, st.ellipse_solid != 0);
        break;
    }
    case TOOL_FILL: {
        ColorRef brush = ink;
        if (inverse)
            brush = raster_get(work, cx, cy) ^ 0xFFFFFF;
        raster_flood(work, cx, cy, brush);
        break;
    }
    case TOOL_TEXT: bme_text_draw(st, work, cx, cy, ink); break;
    default: break;
    }
    if (st.view)
        st.view->repaint_canvas();
}
