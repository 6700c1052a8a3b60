/*
 * Keeps and draws bar graphs, as growing bars or as needles. bar_define turns the current window
 * into a record with a value range and a travel in pixels; bar_set_value maps a value to a
 * position in that travel and repaints only the difference, and bar_value_at does the reverse for
 * a touch point before setting the value. The record's current position must match what is on the
 * display, because the next change is drawn relative to it. A direction of 0 marks a bar as
 * undefined, and calls other than bar_define then leave it alone.
 */
#include "engine/display/bar_graph.h"

#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/touch_area.h"

namespace {

bool horizontal(const BarRecord& b)
{
    return b.direction == 'L' || b.direction == 'R';
}

int thickness(const BarRecord& b)
{
    int t = horizontal(b) ? b.y2 - b.y1 + 1 : b.x2 - b.x1 + 1;
    // Bit 0 of the type means a frame, which takes one pixel from each side.
    return (b.type & 1) ? t - 2 : t;
}

int needle_width(const BarRecord& b)
{
    // Types from 2 up are needles, and for them the pattern field holds the width in pixels.
    return b.type >= 2 ? b.pattern : 0;
}

// The strip of positions [lo, hi) measured from the bar's zero edge.
DispRect strip(const BarRecord& b, int lo, int hi)
{
    // The frame shifts the zero edge inwards by one. With a frame and [0, 5), an 'R' bar at x1 =
    // 10 covers x 11 to 15, and an 'L' bar at x2 = 100 covers x 95 to 99.
    int f = b.type & 1;
    int t = thickness(b);
    DispRect r;
    switch (b.direction) {
    case 'L': r = {b.x2 - f - hi + 1, b.y1 + f, b.x2 - f - lo, b.y1 + f + t - 1}; break;
    case 'R': r = {b.x1 + f + lo, b.y1 + f, b.x1 + f + hi - 1, b.y1 + f + t - 1}; break;
    case 'O': r = {b.x1 + f, b.y2 - f - hi + 1, b.x1 + f + t - 1, b.y2 - f - lo}; break;
    default: r = {b.x1 + f, b.y1 + f + lo, b.x1 + f + t - 1, b.y1 + f + hi - 1}; break;
    }
    return r;
}

// The colours an 8-bit display draws with, kept around a bar's drawing.
struct ColourScope {
    explicit ColourScope(Display& display)
        : d(display), fg(display.colour_fg), bg(display.colour_bg), sel(display.plane_sel)
    {
        d.plane_sel = d.lineage->whole_planes;
    }
    // Restoring in the destructor covers every way out, so bar drawing leaves the user's colours
    // and plane selection as they were.
    ~ColourScope()
    {
        d.colour_fg = fg;
        d.colour_bg = bg;
        d.plane_sel = sel;
    }
    Display& d;
    uint8_t fg, bg, sel;
};

constexpr uint8_t BAR_TRANSPARENT = 0x40;
enum BarColour { FRAME = 0, BAR = 1, BACK = 2 };

int bar_pattern(Display& d, const BarRecord& b)
{
    return d.lineage->bar_pattern ? d.lineage->bar_pattern(d, b.pattern) : b.pattern;
}

// A strip of the bar: on 1-bit displays inverted in `pattern`; on 8-bit displays `on` paints
// it in the bar colour (in the pattern on the background), else in the background, and a
// transparent bar colour inverts the pattern's pixels instead.
void paint_strip(Display& d, const BarRecord& b, const DispRect& r, int pattern, bool on)
{
    if (r.empty())
        return;
    ColourScope keep(d);
    const uint8_t bar = b.colours[BAR], back = b.colours[BACK];
    // Inversion ignores `on`: painting the same strip a second time removes it, which is how bars
    // shrink and needles are erased here.
    if (d.geo.bits != 8 || (bar & BAR_TRANSPARENT)) {
        disp_area(d, r, DISP_MODE_INVERT, pattern);
    } else {
        d.colour_fg = on ? bar : back;
        d.colour_bg = back;
        disp_area(d, r, DISP_MODE_REPLACE, on ? pattern : DISP_SOLID);
    }
    disp_refresh(d, r);
}

// Draws the change from position b to position a.
void move(Display& d, const BarRecord& bar, int from, int to)
{
    if (bar.type >= 2) {
        int w = needle_width(bar);
        // The old needle goes first; in the other order, erasing it would damage the new one where
        // the two overlap.
        paint_strip(d, bar, strip(bar, from, from + w), DISP_SOLID, false);
        paint_strip(d, bar, strip(bar, to, to + w), DISP_SOLID, true);
        return;
    }
    if (from == to)
        return;
    // Going from 20 to 35 paints [20, 35) on, and going back paints the same strip off.
    paint_strip(d, bar, strip(bar, std::min(from, to), std::max(from, to)), bar_pattern(d, bar),
                to > from);
}

int position(const BarRecord& b, int value, int& v)
{
    v = value - b.start;
    if (v < 0)
        v = 0;
    // v is the offset from start, limited to 0..range - 1. With start 10, range 101 and length
    // 200, value 60 gives v = 50 and position 50 * 200 / 100 = 100. bar_define keeps range at 2 or
    // more, so the divisor is never 0.
    v = std::min(v, int(b.range) - 1);
    return v * b.length / (b.range - 1);
}

}  // namespace

void bar_define(Display& d, uint8_t direction, int n, int start, int end, int type, int pattern,
                std::array<uint8_t, 3> colours)
{
    BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    const DispRect w = d.win;
    b = BarRecord{};
    b.direction = direction;
    b.x1 = w.x1;
    b.x2 = w.x2;
    b.y1 = uint8_t(w.y1);
    b.y2 = uint8_t(w.y2);
    b.type = uint8_t(type);
    b.pattern = uint8_t(pattern);
    b.colours = colours;
    int length = horizontal(b) ? w.x2 - w.x1 + 1 : w.y2 - w.y1 + 1;
    int thick = horizontal(b) ? w.y2 - w.y1 + 1 : w.x2 - w.x1 + 1;
    // A window under two pixels either way has no room for a frame, so the frame bit is dropped.
    if (length < 2 || thick < 2)
        b.type &= uint8_t(~1);
    if (start > end)
        std::swap(start, end);
    b.start = uint8_t(start);
    // The range is kept wider than a byte, so a bar over 0..255 keeps its 256 values.
    b.range = start == end ? 2 : uint16_t(end - start + 1);
    if (b.type & 1)
        length -= 2;
    if (b.type >= 2) {
        int nw = b.pattern;
        // A width of 0, or one that fills the bar, is replaced by the pixels per value: length 100
        // and range 11 give 9. Taking the width off the length leaves a travel of 91, so the
        // needle still fits at the highest value.
        if (nw == 0 || nw >= length)
            nw = std::max(1, length / int(b.range));
        b.pattern = uint8_t(std::min(nw, 255));
        length -= b.pattern;
    }
    b.length = std::max(length, 0);
    b.last = 0;
    b.current = 0;
    if (d.lineage->bar_define_draws)
        bar_draw(d, n);
}

void bar_set_value(Display& d, int n, int value)
{
    BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    if (!b.direction)
        return;
    int v;
    int p = position(b, value, v);
    if (p == b.current) {
        // Several values can share a position: with range 256 and length 100, offsets 0 to 2 all
        // map to 0. Nothing is redrawn, but last must follow because bar_value reports it.
        b.last = uint8_t(v);
        return;
    }
    move(d, b, b.current, p);
    b.last = uint8_t(v);
    b.current = p;
}

void bar_draw(Display& d, int n)
{
    BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    if (!b.direction)
        return;
    {
        ColourScope keep(d);
        DispRect saved = d.win;
        // The box and clear calls work on the current window, so the bar's rectangle stands in for
        // it and the user's window is put back afterwards.
        d.win = DispRect{b.x1, b.y1, b.x2, b.y2};
        d.colour_fg = b.colours[FRAME];
        d.colour_bg = b.colours[BACK];
        if (b.type & 1)
            disp_box(d, DISP_EMPTY);
        else
            disp_clear_window(d);
        d.win = saved;
    }
    // The strip goes on after the area has been redrawn, since an inverting strip needs a fresh
    // background to show up properly.
    if (b.type >= 2)
        paint_strip(d, b, strip(b, b.current, b.current + needle_width(b)), DISP_SOLID, true);
    else if (b.current > 0)
        paint_strip(d, b, strip(b, 0, b.current), bar_pattern(d, b), true);
}

int bar_value(const Display& d, int n)
{
    const BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    return b.direction ? b.start + b.last : 0;
}

void bar_delete(Display& d, int n, bool clear)
{
    BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    if (!b.direction)
        return;
    if (clear) {
        ColourScope keep(d);
        if (d.lineage->colours)
            d.lineage->colours(d, DispColourUse::Clear);
        DispRect r{b.x1, b.y1, b.x2, b.y2};
        disp_area(d, r, DISP_MODE_REPLACE, DISP_EMPTY);
        disp_refresh(d, r);
    }
    b.direction = 0;
    touch_delete_bar_areas(d, n);
}

bool bar_value_at(Display& d, int n, int32_t x, int32_t y)
{
    BarRecord& b = d.bars[size_t(n) % d.bars.size()];
    if (!b.direction)
        return false;
    int32_t dist;
    switch (b.direction) {
    case 'L': dist = b.x2 - x; break;
    case 'O': dist = b.y2 - y; break;
    case 'R': dist = x - b.x1; break;
    default: dist = y - b.y1; break;
    }
    int value = b.start;
    // A bar without travel (length 0) can only show its start value.
    if (b.length > 0) {
        int w = needle_width(b);
        // Adding half a step rounds to the nearest value: for a bar with length 100 and range 11,
        // distance 47 becomes 52 and selects offset 5, while 44 becomes 49 and selects 4. For a
        // needle, half its width is taken off so that its middle, not its edge, meets the point.
        if (b.type >= 2)
            dist += ((b.length + w) / b.range) / 2 - w / 2;
        else
            dist += (b.length / (b.range - 1)) / 2;
        // A point before the zero edge selects the start value; one past the far end is limited
        // later by bar_set_value.
        dist = std::max<int32_t>(dist, 0);
        value = b.start + int(int64_t(dist) * (b.range - 1) / b.length);
    }
    int32_t before = b.current;
    bar_set_value(d, n, value);
    // Compares positions, not values, so a new value that lands on the same pixel returns false.
    return b.current != before;
}
