// Placing the windows: the console terminal's hardcopy window near the terminal and on the
// screen, a message beside its window.
#include "hardcopy/core/hc_place.h"

#include <gtest/gtest.h>

namespace {

// Its origin is 0,0, so the right and bottom edges are simply 1280 and 1024.
const HcRect SCREEN{0, 0, 1280, 1024};

}  // namespace

TEST(HcPlace, HardcopyWindowNearTheTerminal)
{
    // The offsets 20 and 40 are added first, then the place is limited. For the terminal at
    // 1100,900 that is 1120,940; a 320 x 240 window would end at 1440,1180, so it moves to
    // 960,784. A window 2000 wide would need x = -720, and the left edge wins with 0.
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
    // hc_box_place gets W and H without the frame, while the expected places count it in.
    const int w = W + HC_FRAME_ROOM, h = H + HC_FRAME_ROOM;
    // The sides are tried in the order below, above, right, left. In the fourth case the window
    // ends at 209 of 300: the 91 left cannot hold 86 plus gap and frame, and the 60 above is too
    // little, so the message goes right.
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
        // Two rectangles are apart when one ends at or before the other's start on either axis;
        // touching edges count as apart. The last case expects an overlap.
        const bool apart =
            p.x + w <= r.x || r.x + r.width <= p.x || p.y + h <= r.y || r.y + r.height <= p.y;
        EXPECT_EQ(apart, c.room) << c.why;
    }
}
