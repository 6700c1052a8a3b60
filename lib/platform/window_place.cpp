#include "platform/window_place.h"

#include <algorithm>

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
