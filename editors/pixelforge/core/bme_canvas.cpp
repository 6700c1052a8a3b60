// Painting and mouse handling of the canvas.
#include "pixelforge/core/bme_canvas.h"

#include "pixelforge/core/bme_multi.h"
#include "pixelforge/core/bme_tools.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Draws the canvas into a caller's pixel buffer and turns mouse events into strokes, undo states
// and colour picks, all through one PixelForgeState. A left press sets drag_tool, which marks a
// running stroke: moves draw with it, the release stores the result and a right press reverts it.
// Painting depends on the same field, because the view bitmap is used only while drag_tool is 0.
// Handlers therefore clear drag_tool before they ask for a repaint. Positions become picture
// pixels by dividing by the zoom, so each handler deals with a zoom of 0 first.
uint32_t argb(ColorRef c)
{
    return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Clips the block to the buffer, so callers may pass sizes that run past the right or bottom edge,
// as the background fills do.
void fill_block(uint32_t* out, int32_t stride, int32_t width, int32_t height, int32_t x, int32_t y,
                int32_t w, int32_t h, uint32_t colour)
{
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    // std::fill needs an ordered range, so a block clipped to no width stops here; one with no
    // height just skips the loop.
    if (x0 >= x1)
        return;
    for (int32_t r = y0; r < y1; ++r)
        std::fill(out + size_t(r) * size_t(stride) + x0, out + size_t(r) * size_t(stride) + x1,
                  colour);
}

}  // namespace

// Compares the free area right of the enlarged picture with the one below it and takes the larger;
// a tie goes below. With a 400 x 200 canvas, a 32 x 32 picture at zoom 4 and a zoomed size of 128
// x 128, a is 268 * 32 = 8576 and b is 68 * 32 = 2176, so the copy goes to (132, 1).
CanvasCopyPlace bme_canvas_copy_place(const PixelForgeState& st)
{
    if (st.zoom <= 2)
        return {};
    const int64_t a = int64_t(st.canvas_width - st.zoomed_width - st.zoom) * st.height;
    const int64_t b = int64_t(st.canvas_height - st.zoomed_height - st.zoom) * st.width;
    if (a > b && a > 0)
        return {st.zoomed_width + st.zoom, 1};
    if (a <= b && b > 0)
        return {1, st.zoomed_height + st.zoom};
    return {};
}

void bme_canvas_paint(const PixelForgeState& st, uint32_t* out, int32_t stride, int32_t width,
                      int32_t height)
{
    const uint32_t grey = argb(BME_GREY);
    if (st.work_bitmap.empty() || st.zoom < 1) {
        fill_block(out, stride, width, height, 0, 0, width, height, grey);
        return;
    }
    // The view bitmap while the document is transparent and it has been made (a colour taken as
    // transparent by a held button makes it on release).
    const bool view = bme_transparent(st) && st.drag_tool == 0 && !st.view_bitmap.empty() &&
                      st.view_bitmap.width == st.work_bitmap.width &&
                      st.view_bitmap.height == st.work_bitmap.height;
    const Raster& src = view ? st.view_bitmap : st.work_bitmap;
    const int32_t z = st.zoom;
    // The enlarged picture at (1, 1), the background around it; the picture's area is written
    // once. Each row is widened once and copied z times.
    const int32_t row_len = std::max(std::min(st.zoomed_width, width - 1), 0);
    const int32_t bottom = std::min(1 + src.height * z, height);
    fill_block(out, stride, width, height, 0, 0, width, 1, grey);
    fill_block(out, stride, width, height, 0, 1, 1, bottom - 1, grey);
    fill_block(out, stride, width, height, 1 + row_len, 1, width, bottom - 1, grey);
    fill_block(out, stride, width, height, 0, bottom, width, height, grey);
    // The grid in the background colour (from zoom 3 on); a 24 x 24 picture (a glyph cell) has
    // thick lines every 8 pixels. Thin vertical lines go into the widened row, the last row of
    // each enlarged pixel is a horizontal line.
    const bool grid = z > 2;
    const bool cells = st.width == 24 && st.height == 24;
    std::vector<uint32_t> line(static_cast<size_t>(row_len));
    for (int32_t y = 0; y < src.height && row_len > 0; ++y) {
        const int32_t top = 1 + y * z;
        if (top >= height)
            break;
        for (int32_t x = 0; x < row_len; ++x)
            line[size_t(x)] = argb(src.at(x / z, y));
        // Index pos - 1 is canvas column pos, since the row is copied to column 1. At zoom 4 the
        // lines fall on columns 4, 8 and 12, in step with the rows line_at uses.
        if (grid && !cells)
            for (int32_t pos = z; pos - 1 < row_len; pos += z)
                line[size_t(pos - 1)] = grey;
        for (int32_t k = 0; k < (grid ? z - 1 : z) && top + k < height; ++k)
            std::memcpy(out + size_t(top + k) * size_t(stride) + 1, line.data(),
                        line.size() * sizeof(uint32_t));
    }
    if (!grid)
        return;
    auto line_at = [&](int32_t pos, bool vertical) {
        int32_t thick = 1, from = pos;
        // Thick lines are centred on their position: at zoom 10 the line at 80 is 3 pixels thick
        // and starts at 79. At zoom 4 the sums give 1 and 0, so it stays thin.
        if (cells && pos % (8 * z) == 0) {
            thick = z / 5 + 1;
            from = pos - z / 10;
        }
        if (vertical)
            fill_block(out, stride, width, height, from, 0, thick, st.zoomed_height + 1, grey);
        else
            fill_block(out, stride, width, height, 0, from, st.zoomed_width + 1, thick, grey);
    };
    // The verticals of a glyph cell wait until the rows are copied, because a thick line also
    // covers pixels beside its own column.
    if (cells)
        for (int32_t x = z; x <= st.zoomed_width; x += z)
            line_at(x, true);
    for (int32_t y = z; y <= st.zoomed_height; y += z)
        line_at(y, false);
    const CanvasCopyPlace place = bme_canvas_copy_place(st);
    if (place.x < 0)
        return;
    for (int32_t y = 0; y < src.height && place.y + y < height; ++y)
        for (int32_t x = 0; x < src.width && place.x + x < width; ++x)
            out[size_t(place.y + y) * size_t(stride) + size_t(place.x + x)] = argb(src.at(x, y));
}

// Division truncates towards zero: at zoom 4, 4..7 give 1, but -3 gives 0. Where negative
// positions must be refused, the raw value has to be tested, as the left press and the timer do.
int32_t bme_canvas_to_picture(const PixelForgeState& st, int32_t v)
{
    return st.zoom > 0 ? v / st.zoom : 0;
}

void bme_select_colour(PixelForgeState& st, int32_t id)
{
    if (id == COLOUR_BLACK)
        st.draw_colour = RASTER_BLACK;
    else if (id == COLOUR_WHITE)
        st.draw_colour = RASTER_WHITE;
    // The inverse mode changes only colour_mode and leaves draw_colour as it was.
    st.colour_mode = id;
    if (st.view)
        st.view->selection_changed();
}

void bme_select_tool(PixelForgeState& st, int32_t id)
{
    st.tool = id;
    if (st.view)
        st.view->selection_changed();
}

bool bme_canvas_left_down(PixelForgeState& st, int32_t x, int32_t y)
{
    if (st.zoom == 0 || x >= st.zoomed_width || y >= st.zoomed_height || x < 0 || y < 0)
        return false;
    // Start, previous and current position begin equal, so the press draws from a single point.
    st.start_x = st.prev_x = st.cur_x = bme_canvas_to_picture(st, x);
    st.start_y = st.prev_y = st.cur_y = bme_canvas_to_picture(st, y);
    st.drag_tool = st.last_drawn_tool = st.tool;
    bme_draw_tool(st, DRAW_PRESS);
    if (st.view)
        st.view->status_tool();
    return true;
}

void bme_canvas_move(PixelForgeState& st, int32_t x, int32_t y)
{
    if (st.zoom == 0)
        return;
    st.cur_x = bme_canvas_to_picture(st, x);
    st.cur_y = bme_canvas_to_picture(st, y);
    if (st.drag_tool == 0) {
        if (st.cur_x >= 0 && st.cur_y >= 0 && st.cur_x < st.width && st.cur_y < st.height &&
            st.view)
            st.view->status_tool();
        return;
    }
    // During a stroke the pointer may leave the picture, so the position is held at the nearest
    // edge pixel. The clamp needs a width and height of at least 1.
    st.cur_x = std::clamp(st.cur_x, 0, st.width - 1);
    st.cur_y = std::clamp(st.cur_y, 0, st.height - 1);
    // Several client positions share one picture pixel when enlarged; moves within it draw
    // nothing.
    if (st.cur_x == st.prev_x && st.cur_y == st.prev_y)
        return;
    // The tool runs while prev_x and prev_y still hold the last drawn position; they advance only
    // afterwards.
    bme_draw_tool(st, DRAW_STEP);
    st.prev_x = st.cur_x;
    st.prev_y = st.cur_y;
    if (st.view)
        st.view->status_tool();
}

void bme_canvas_left_up(PixelForgeState& st)
{
    // After a right press has abandoned the stroke, drag_tool is 0, so the left release that
    // follows stores no undo state.
    if (st.zoom == 0 || st.drag_tool == 0)
        return;
    bme_undo_push(st, UNDO_STORE);
    st.drag_tool = 0;
    if (st.view)
        st.view->repaint_canvas();
}

void bme_canvas_right_down(PixelForgeState& st, int32_t x, int32_t y)
{
    if (st.zoom == 0)
        return;
    if (st.drag_tool != 0) {
        bme_undo_push(st, UNDO_REVERT);
        st.drag_tool = 0;
        if (st.view)
            st.view->repaint_canvas();
        return;
    }
    const int32_t px = bme_canvas_to_picture(st, x), py = bme_canvas_to_picture(st, y);
    if (px < 0 || py < 0 || px >= st.width || py >= st.height)
        return;
    if (st.colours > 2 && st.colour_window) {
        st.draw_colour = bme_pixel(st, px, py) & st.colour_mask;
        // Above 256 colours the picker is told the colour; otherwise the matching palette entry
        // becomes the selected one.
        if (st.colours > 256) {
            if (st.view)
                st.view->picker_colour(st.draw_colour);
        } else {
            st.selected_index = bme_palette_find(st, st.draw_colour);
            if (st.view)
                st.view->palette_changed();
        }
        return;
    }
    st.draw_colour = bme_pixel(st, px, py);
    // A pixel other than 0 ends up as white, since bme_select_colour overwrites draw_colour.
    bme_select_colour(st, st.draw_colour == 0 ? COLOUR_BLACK : COLOUR_WHITE);
}

void bme_canvas_inverse(PixelForgeState& st, int32_t x, int32_t y)
{
    if (st.zoom == 0)
        return;
    const int32_t px = bme_canvas_to_picture(st, x), py = bme_canvas_to_picture(st, y);
    if (px >= 0 && py >= 0 && px < st.width && py < st.height && st.colours == 2)
        bme_select_colour(st, COLOUR_INVERSE);
}

bool bme_canvas_timer(PixelForgeState& st, int32_t cursor_x, int32_t cursor_y, bool menu_help_shown)
{
    bool clear = false;
    if (st.zoom != 0 && st.drag_tool == 0) {
        const bool off = cursor_x < 0 || cursor_y < 0 || cursor_x / st.zoom >= st.width ||
                         cursor_y / st.zoom >= st.height;
        clear = off && !menu_help_shown;
    }
    // The animation advances on every tick, even during a stroke or at zoom 0.
    bme_play_tick(st);
    return clear;
}
