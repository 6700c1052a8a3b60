/*
 * Computes window positions from rectangles alone, without touching a window. Both placements
 * limit a coordinate to the far screen edge first and to the near edge last, so a window too large
 * for the screen starts at its left or top edge instead of before it.
 */
#include "hardcopy/core/hc_place.h"

#include <algorithm>

HcPoint hc_follow_place(const std::optional<HcRect>& terminal, int dx, int dy, int width,
                        int height, const HcRect& screen)
{
    const HcPoint corner =
        terminal ? HcPoint{terminal->x, terminal->y} : HcPoint{screen.x, screen.y};
    // Within the screen; a window larger than the screen keeps its corner on it.
    const int x = std::max(std::min(corner.x + dx, screen.x + screen.width - width), screen.x);
    const int y = std::max(std::min(corner.y + dy, screen.y + screen.height - height), screen.y);
    return {x, y};
}

HcPoint hc_box_place(const HcRect& window, int width, int height, const HcRect& screen)
{
    const int w = width + HC_FRAME_ROOM, h = height + HC_FRAME_ROOM;
    auto along_x = [&](int x) {
        return std::max(std::min(x, screen.x + screen.width - w), screen.x);
    };
    auto along_y = [&](int y) {
        return std::max(std::min(y, screen.y + screen.height - h), screen.y);
    };
    // Needed because each candidate is moved along one axis only; across it, the place may still
    // lie off the screen.
    auto on_screen = [&](HcPoint p) {
        return p.x >= screen.x && p.y >= screen.y && p.x + w <= screen.x + screen.width &&
               p.y + h <= screen.y + screen.height;
    };
    const HcPoint below{along_x(window.x), window.y + window.height + HC_WINDOW_GAP};
    const HcPoint sides[] = {
        below,
        {along_x(window.x), window.y - HC_WINDOW_GAP - h},
        {window.x + window.width + HC_WINDOW_GAP, along_y(window.y)},
        {window.x - HC_WINDOW_GAP - w, along_y(window.y)},
    };
    for (const HcPoint& p : sides)
        if (on_screen(p))
            return p;
    // On a 1000x800 screen at 0,0, a window at 100,100 of 800x600 leaves no side free for a
    // 300x100 message (332x132 with its frame). Below would be y 716, which is moved up to 668, so
    // the message overlaps the window but is wholly visible.
    return {below.x, along_y(below.y)};
}
