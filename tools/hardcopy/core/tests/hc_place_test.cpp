// Placing the windows: the preview beside the dialog, never wholly under it, the console terminal's
// hardcopy window near the terminal and on the screen.
#include "hardcopy/core/hc_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

const HcRect SCREEN{0, 0, 1280, 1024};

// The area two frames share, each taken HC_WINDOW_GAP larger than its inside.
int64_t frames_shared(const HcRect& a, const HcRect& b)
{
    const int g = HC_WINDOW_GAP;
    const int64_t w = std::min(a.x + a.width + g, b.x + b.width + g) - std::max(a.x, b.x);
    const int64_t h = std::min(a.y + a.height + g, b.y + b.height + g) - std::max(a.y, b.y);
    return std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0);
}

}  // namespace

TEST(HcPlace, PreviewBesideTheDialogElseWhereItCoversTheLeast)
{
    static_assert(HC_WINDOW_GAP == 16);
    const HcRect dialog{100, 60, 488, 341};
    const HcRect at_corner{0, 0, 488, 341};
    const HcRect vga{0, 0, 640, 480}, xga{0, 0, 1024, 768};
    const struct {
        HcRect dialog;
        HcRect preview;
        HcRect screen;
        int x, y;
        const char* why;
    } cases[] = {
        {dialog, {550, 60, 240, 128}, SCREEN, 100 + 488 + 16, 60, "first start's places"},
        {dialog, {700, 200, 240, 128}, SCREEN, 700, 200, "clear of the dialog: kept"},
        {dialog, {100 + 488 + 4, 60, 240, 128}, SCREEN, 604, 60, "frames would touch"},
        {dialog, {300, 500, 240, 128}, SCREEN, 300, 500, "below it: kept"},
        {dialog, {550, 60, 240, 128}, {0, 0, 844, 768}, 604, 60, "just room on the right"},
        {{700, 60, 488, 341}, {900, 60, 240, 128}, SCREEN, 700 - 16 - 240, 60, "room on the left"},
        {{700, 900, 488, 100}, {900, 900, 240, 128}, SCREEN, 444, 896, "left, level on the screen"},
        {dialog, {550, 60, 300, 190}, {0, 0, 900, 768}, 100, 60 + 341 + 16, "room below only"},
        {{76, 150, 488, 330}, {76, 150, 240, 128}, vga, 76, 150 - 16 - 128, "room above only"},
        {at_corner, {0, 0, 240, 128}, xga, 488 + 16, 0, "1024 x 768, both at 0,0: beside"},
        {at_corner, {0, 0, 240, 128}, vga, 640 - 240, 480 - 128, "640 x 480: the far corner"},
        {at_corner, {400, 352, 240, 128}, vga, 400, 352, "640 x 480, in the far corner: kept"},
        {at_corner, {0, 0, 800, 128}, vga, 0, 480 - 128, "wider than the screen: below"},
        {{0, 0, 640, 480}, {100, 100, 240, 128}, vga, 100, 100, "a dialog the size of the screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const HcPoint p = hc_preview_place(c.dialog, c.preview, c.screen);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
        // No place on the screen has the dialog cover less of the preview.
        const HcRect& s = c.screen;
        const int w = c.preview.width, h = c.preview.height;
        const int x_end = std::max(s.x, s.x + s.width - w),
                  y_end = std::max(s.y, s.y + s.height - h);
        const int64_t got = frames_shared(c.dialog, {p.x, p.y, w, h});
        int64_t least = got;
        for (int y = s.y; y <= y_end; ++y)
            for (int x = s.x; x <= x_end; ++x)
                least = std::min(least, frames_shared(c.dialog, {x, y, w, h}));
        EXPECT_EQ(got, least);
    }
}

TEST(HcPlace, HardcopyWindowNearTheTerminal)
{
    const struct {
        std::optional<HcRect> terminal;
        int width, height;
        int x, y;
        const char* why;
    } cases[] = {
        {HcRect{400, 300, 640, 400}, 320, 240, 420, 340, "20 right of, 40 below its corner"},
        {std::nullopt, 320, 240, 20, 40, "unknown terminal: the screen's corner"},
        {HcRect{1100, 900, 640, 400}, 320, 240, 1280 - 320, 1024 - 240, "moved onto the screen"},
        {HcRect{-50, -80, 640, 400}, 320, 240, 0, 0, "a terminal partly off the screen"},
        {HcRect{400, 300, 640, 400}, 2000, 240, 0, 340, "wider than the screen: at its left"},
    };
    for (const auto& c : cases) {
        const HcPoint p = hc_follow_place(c.terminal, 20, 40, c.width, c.height, SCREEN);
        EXPECT_EQ(p.x, c.x) << c.why;
        EXPECT_EQ(p.y, c.y) << c.why;
    }
}

TEST(HcPlace, MessageBesideItsWindowNeverOverIt)
{
    const int W = 390, H = 86;  // the ready message
    const int w = W + HC_FRAME_ROOM, h = H + HC_FRAME_ROOM;
    const struct {
        HcRect window;
        HcRect screen;
        int x, y;
        bool room;  // the screen has room beside the window
        const char* why;
    } cases[] = {
        {{20, 40, 242, 149}, SCREEN, 20, 40 + 149 + HC_WINDOW_GAP, true, "below"},
        {{1100, 40, 242, 149}, SCREEN, 1280 - w, 40 + 149 + HC_WINDOW_GAP, true, "below, moved in"},
        {{20, 900, 242, 110}, SCREEN, 20, 900 - HC_WINDOW_GAP - h, true, "above: no room below"},
        {{20, 60, 242, 149}, {0, 0, 800, 300}, 20 + 242 + HC_WINDOW_GAP, 60, true, "to its right"},
        {{500, 60, 242, 149}, {0, 0, 1000, 300}, 500 - HC_WINDOW_GAP - w, 60, true, "to its left"},
        {{100, 10, 600, 280},
         {0, 0, 800, 300},
         100,
         300 - h,
         false,
         "no room: below, on the screen"},
    };
    for (const auto& c : cases) {
        const HcPoint p = hc_box_place(c.window, W, H, c.screen);
        EXPECT_EQ(p.x, c.x) << c.why;
        EXPECT_EQ(p.y, c.y) << c.why;
        const HcRect& r = c.window;
        const bool apart =
            p.x + w <= r.x || r.x + r.width <= p.x || p.y + h <= r.y || r.y + r.height <= p.y;
        EXPECT_EQ(apart, c.room) << c.why;
    }
}
