#include "hardcopy/core/hc_place.h"

#include <algorithm>

namespace {

bool overlap(const HcRect& a, const HcRect& b, int gap)
{
    return a.x < b.x + b.width + gap && b.x < a.x + a.width + gap && a.y < b.y + b.height + gap &&
           b.y < a.y + a.height + gap;
}

}  // namespace

HcPoint hc_preview_place(const HcRect& dialog, const HcRect& preview, const HcRect& screen)
{
    if (!overlap(dialog, preview, HC_WINDOW_GAP))
        return {preview.x, preview.y};
    const int right = dialog.x + dialog.width + HC_WINDOW_GAP;
    if (right + preview.width <= screen.x + screen.width)
        return {right, dialog.y};
    const int left = dialog.x - HC_WINDOW_GAP - preview.width;
    if (left >= screen.x)
        return {left, dialog.y};
    return {preview.x, preview.y};
}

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
