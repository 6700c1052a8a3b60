#include "platform/window_place.h"

#include <algorithm>

namespace {

// The length two spans share once each is taken gap longer at its end; 0 when they are apart.
int64_t spans_common(int a, int a_length, int b, int b_length, int gap)
{
    const int64_t end = std::min(int64_t(a) + a_length, int64_t(b) + b_length) + gap;
    return std::max<int64_t>(0, end - std::max(a, b));
}

// A corner coordinate that puts a span of `length` on the area's span where it fits (its
// start on the area where it is longer).
int span_on(int v, int length, int area, int area_length)
{
    return int(std::max<int64_t>(std::min<int64_t>(v, int64_t(area) + area_length - length), area));
}

}  // namespace

int window_coord(int64_t v)
{
    return int(std::clamp(v, WINDOW_COORD_MIN, WINDOW_COORD_MAX));
}

int window_extent(int64_t v, int min)
{
    return int(std::clamp<int64_t>(v, std::max(min, 1), WINDOW_COORD_MAX));
}

WindowRect window_rect_from_edges(int64_t left, int64_t top, int64_t right, int64_t bottom,
                                  int min_width, int min_height)
{
    // Edges beyond the 32-bit range (a caller's 64-bit field) are clamped before they are
    // subtracted, so that the difference cannot overflow.
    constexpr int64_t EDGE = int64_t(1) << 40;
    left = std::clamp(left, -EDGE, EDGE);
    top = std::clamp(top, -EDGE, EDGE);
    right = std::clamp(right, -EDGE, EDGE);
    bottom = std::clamp(bottom, -EDGE, EDGE);
    return {window_coord(left), window_coord(top), window_extent(right - left, min_width),
            window_extent(bottom - top, min_height)};
}

WindowRect window_rect_on_screen(const WindowRect& r, const WindowRect& screen, int min_width,
                                 int min_height)
{
    if (screen.width <= 0 || screen.height <= 0)
        return r;
    WindowRect out = r;
    out.width = std::max(std::min(r.width, screen.width), std::max(min_width, 1));
    out.height = std::max(std::min(r.height, screen.height), std::max(min_height, 1));
    const int64_t right = int64_t(screen.x) + screen.width - out.width;
    const int64_t bottom = int64_t(screen.y) + screen.height - out.height;
    out.x = int(std::max<int64_t>(std::min<int64_t>(r.x, right), screen.x));
    out.y = int(std::max<int64_t>(std::min<int64_t>(r.y, bottom), screen.y));
    return out;
}

WindowPoint window_beside_place(const WindowRect& owner, int width, int height,
                                const WindowRect& screen, int gap, std::optional<WindowPoint> kept)
{
    auto x_on = [&](int x) { return span_on(x, width, screen.x, screen.width); };
    auto y_on = [&](int y) { return span_on(y, height, screen.y, screen.height); };
    // The area of the window at p the owner covers.
    auto covered = [&](WindowPoint p) {
        return spans_common(owner.x, owner.width, p.x, width, gap) *
               spans_common(owner.y, owner.height, p.y, height, gap);
    };
    const int right = x_on(owner.x + owner.width + gap);
    const int left = x_on(owner.x - gap - width);
    const int below = y_on(owner.y + owner.height + gap);
    const int above = y_on(owner.y - gap - height);
    // In order of preference; where the area has room beside the owner one of the sides
    // covers nothing, and where it has none one of the area's corners covers the least.
    const WindowPoint places[] = {
        {right, y_on(owner.y)}, {left, y_on(owner.y)}, {x_on(owner.x), below},
        {x_on(owner.x), above}, {right, below},        {left, below},
        {right, above},         {left, above},
    };
    WindowPoint best = kept ? WindowPoint{x_on(kept->x), y_on(kept->y)} : places[0];
    int64_t least = covered(best);
    for (const WindowPoint& p : places) {
        const int64_t c = covered(p);
        if (c < least) {
            best = p;
            least = c;
        }
    }
    return best;
}
