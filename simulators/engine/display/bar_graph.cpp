#include "simdisplay/bar_graph.h"

#include <algorithm>

#include "simdisplay/disp_draw.h"
#include "simdisplay/touch_area.h"

namespace {

bool horizontal(const BarRecord& b)
{
    return b.direction == 'L' || b.direction == 'R';
}

int thickness(const BarRecord& b)
{
    int t = horizontal(b) ? b.y2 - b.y1 + 1 : b.x2 - b.x1 + 1;
    return (b.type & 1) ? t - 2 : t;
}

int needle_width(const BarRecord& b)
{
    return b.type >= 2 ? b.pattern : 0;
}

// The strip of positions [lo, hi) measured from the bar's zero edge.
DispRect strip(const BarRecord& b, int lo, int hi)
{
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

void invert_strip(Display& d, const DispRect& r, int pattern)
{
    if (r.empty())
        return;
    uint8_t saved = d.plane_sel;
    d.plane_sel = d.lineage->whole_planes;
    disp_area(d, r, DISP_MODE_INVERT, pattern);
    d.plane_sel = saved;
    disp_refresh(d, r);
}

// Draws the change from position b to position a.
void move(Display& d, const BarRecord& bar, int from, int to)
{
    if (bar.type >= 2) {
        int w = needle_width(bar);
        invert_strip(d, strip(bar, from, from + w), DISP_SOLID);
        invert_strip(d, strip(bar, to, to + w), DISP_SOLID);
        return;
    }
    if (from == to)
        return;
    invert_strip(d, strip(bar, std::min(from, to), std::max(from, to)), bar.pattern);
}

int position(const BarRecord& b, int value, int& v)
{
    v = value - b.start;
    if (v < 0)
        v = 0;
    v = std::min(v, int(b.range) - 1);
    return v * b.length / (b.range - 1);
}

}  // namespace

void bar_define(Display& d, uint8_t direction, int n, int start, int end, int type, int pattern)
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
    int length = horizontal(b) ? w.x2 - w.x1 + 1 : w.y2 - w.y1 + 1;
    int thick = horizontal(b) ? w.y2 - w.y1 + 1 : w.x2 - w.x1 + 1;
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
    DispRect saved = d.win;
    d.win = DispRect{b.x1, b.y1, b.x2, b.y2};
    uint8_t sel = d.plane_sel;
    d.plane_sel = d.lineage->whole_planes;
    if (b.type & 1)
        disp_box(d, DISP_EMPTY);
    else
        disp_clear_window(d);
    d.plane_sel = sel;
    d.win = saved;
    if (b.type >= 2)
        invert_strip(d, strip(b, b.current, b.current + needle_width(b)), DISP_SOLID);
    else if (b.current > 0)
        invert_strip(d, strip(b, 0, b.current), b.pattern);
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
        uint8_t sel = d.plane_sel;
        d.plane_sel = d.lineage->whole_planes;
        DispRect r{b.x1, b.y1, b.x2, b.y2};
        disp_area(d, r, DISP_MODE_REPLACE, DISP_EMPTY);
        d.plane_sel = sel;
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
        if (b.type >= 2)
            dist += ((b.length + w) / b.range) / 2 - w / 2;
        else
            dist += (b.length / (b.range - 1)) / 2;
        dist = std::max<int32_t>(dist, 0);
        value = b.start + int(int64_t(dist) * (b.range - 1) / b.length);
    }
    int32_t before = b.current;
    bar_set_value(d, n, value);
    return b.current != before;
}
