#include "hardcopy/core/hc_place.h"

#include <algorithm>
#include <cstdint>

namespace {

// The length two spans of the windows' insides share once each is taken gap longer at its
// end for its frame; 0 when they are apart.
int64_t frames_common(int a, int a_length, int b, int b_length, int gap)
{
    const int64_t end = std::min(int64_t(a) + a_length, int64_t(b) + b_length) + gap;
    return std::max<int64_t>(0, end - std::max(a, b));
}

// The area of the preview's frame the dialog's frame covers.
int64_t frames_overlap(const HcRect& dialog, HcPoint at, const HcRect& preview, int gap)
{
    return frames_common(dialog.x, dialog.width, at.x, preview.width, gap) *
           frames_common(dialog.y, dialog.height, at.y, preview.height, gap);
}

// A corner coordinate that puts a span of `length` on the screen's span where it fits (its
// start on the screen where it is longer).
int on_screen(int v, int length, int screen, int screen_length)
{
    return int(
        std::max<int64_t>(std::min<int64_t>(v, int64_t(screen) + screen_length - length), screen));
}

}  // namespace

HcPoint hc_preview_place(const HcRect& dialog, const HcRect& preview, const HcRect& screen)
{
    const int gap = HC_WINDOW_GAP;
    auto x_on = [&](int x) { return on_screen(x, preview.width, screen.x, screen.width); };
    auto y_on = [&](int y) { return on_screen(y, preview.height, screen.y, screen.height); };
    const int right = x_on(dialog.x + dialog.width + gap);
    const int left = x_on(dialog.x - gap - preview.width);
    const int below = y_on(dialog.y + dialog.height + gap);
    const int above = y_on(dialog.y - gap - preview.height);
    // In order of preference; where the screen has room beside the dialog one of the sides
    // covers nothing, and where it has none one of the screen's corners covers the least.
    const HcPoint places[] = {
        {preview.x, preview.y},  {right, y_on(dialog.y)}, {left, y_on(dialog.y)},
        {x_on(dialog.x), below}, {x_on(dialog.x), above}, {right, below},
        {left, below},           {right, above},          {left, above},
    };
    HcPoint best = places[0];
    int64_t least = frames_overlap(dialog, best, preview, gap);
    for (const HcPoint& p : places) {
        const int64_t covered = frames_overlap(dialog, p, preview, gap);
        if (covered < least) {
            best = p;
            least = covered;
        }
    }
    return best;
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

HcPoint hc_box_place(const HcRect& window, int width, int height, const HcRect& screen)
{
    const int w = width + HC_FRAME_ROOM, h = height + HC_FRAME_ROOM;
    auto along_x = [&](int x) {
        return std::max(std::min(x, screen.x + screen.width - w), screen.x);
    };
    auto along_y = [&](int y) {
        return std::max(std::min(y, screen.y + screen.height - h), screen.y);
    };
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
    return {below.x, along_y(below.y)};
}
