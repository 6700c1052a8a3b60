/*
 * Checks the arithmetic that decides where windows go: stored edges become a bounded rectangle, a
 * rectangle is moved onto a screen, and a second window is placed beside its owner. The tests run
 * tables of inputs against exact results, and nothing carries over from one case to the next. The
 * placement test also tries each position on the screen, using a shared-area helper as an
 * independent measure, so an expected value in the table that is not the best place fails too.
 */
#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, which would not look inside the unnamed
// namespace below; without it a failed comparison prints raw bytes.
void PrintTo(const WindowRect& r, std::ostream* os)
{
    *os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// Held in 64 bits so that sums and negations at the ends of the int range cannot overflow.
constexpr int64_t INT_TOP = 2147483647;
constexpr int64_t INT_BOTTOM = -INT_TOP - 1;

TEST(WindowPlace, StoredEdgesBecomeARectangleAWindowSystemTakes)
{
    struct Case {
        int64_t left, top, right, bottom;
        WindowRect want;
    };
    // The size is the difference of the edges, 550 - 100 = 450, raised to at least 220 x 120 and
    // cut at 32767. The INT64 row has differences that do not fit in 64 bits, yet must still give
    // the greatest width and the least height.
    const Case cases[] = {
        {100, 60, 550, 440, {100, 60, 450, 380}},
        {0, 0, 0, 0, {0, 0, 220, 120}},  // no size: the least
        {0, INT_BOTTOM, INT_TOP, 100, {0, -32768, 32767, 32767}},
        {INT_BOTTOM, INT_BOTTOM, INT_TOP, INT_TOP, {-32768, -32768, 32767, 32767}},
        {INT_TOP, INT_TOP, 1, 1, {32767, 32767, 220, 120}},
        {INT64_MIN, INT64_MAX, INT64_MAX, INT64_MIN, {-32768, 32767, 32767, 120}},
        {-5, -7, -1, -1, {-5, -7, 220, 120}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_rect_from_edges(c.left, c.top, c.right, c.bottom, 220, 120), c.want)
            << c.left << "," << c.top << "," << c.right << "," << c.bottom;
    // With no least given, an extent is still at least 1.
    EXPECT_EQ(window_extent(0), 1);
    EXPECT_EQ(window_extent(INT64_MAX, 50), 32767);
    EXPECT_EQ(window_extent(-1, 50), 50);
    EXPECT_EQ(window_coord(INT64_MIN), -32768);
}

TEST(WindowPlace, AWindowIsBroughtWhollyOntoTheScreen)
{
    const WindowRect screen{0, 0, 800, 600};
    const WindowRect second{800, -100, 1024, 768};  // a screen right of the first one
    struct Case {
        WindowRect stored, on;
        WindowRect want;
    };
    // Size is settled first, then position: at 700 a width of 300 would pass 800, so x becomes 800
    // - 300 = 500. A screen without size leaves the rectangle as stored.
    const Case cases[] = {
        {{100, 60, 450, 380}, screen, {100, 60, 450, 380}},  // already on it
        {{32767, 32767, 32767, 32767}, screen, {0, 0, 800, 600}},
        {{-32768, -32768, 300, 10}, screen, {0, 0, 300, 120}},
        {{700, 500, 300, 200}, screen, {500, 400, 300, 200}},
        {{0, 0, 1, 1}, screen, {0, 0, 220, 120}},                 // the least size stands
        {{0, 0, 5000, 5000}, {0, 0, 100, 50}, {0, 0, 220, 120}},  // larger than a tiny screen
        {{0, -5000, 300, 200}, second, {800, -100, 300, 200}},
        {{100, 60, 450, 380}, {0, 0, 0, 0}, {100, 60, 450, 380}},  // no screen known
    };
    for (const Case& c : cases) {
        const WindowRect r = window_rect_on_screen(c.stored, c.on, 220, 120);
        EXPECT_EQ(r, c.want) << c.stored.x << "," << c.stored.y << " " << c.stored.width << "x"
                             << c.stored.height;
    }
}

// The area two windows share, each taken gap larger to its right and below.
int64_t windows_shared(const WindowRect& a, const WindowRect& b, int gap)
{
    // The gap on both windows makes the result zero exactly when they stand at least gap apart on
    // one axis. With the dialog's right edge at 588, a window at 592 still shares 604 - 592 = 12
    // columns; at 604 it shares none.
    const int64_t w = std::min(a.x + a.width + gap, b.x + b.width + gap) - std::max(a.x, b.x);
    const int64_t h = std::min(a.y + a.height + gap, b.y + b.height + gap) - std::max(a.y, b.y);
    // Each side is raised to zero before multiplying, or two negative sides would give a positive
    // area.
    return std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0);
}

TEST(WindowPlace, BesideItsOwnerElseWhereTheOwnerCoversTheLeast)
{
    // Insides, with room for frames (a preview beside its dialog, kept where it was).
    const int gap = 16;
    const WindowRect screen{0, 0, 1280, 1024};
    const WindowRect dialog{100, 60, 488, 341};
    const WindowRect at_corner{0, 0, 488, 341};
    const WindowRect vga{0, 0, 640, 480}, xga{0, 0, 1024, 768};
    const struct {
        WindowRect owner;
        WindowRect kept;
        WindowRect screen;
        int x, y;
        const char* why;
    } cases[] = {
        {dialog, {550, 60, 240, 128}, screen, 100 + 488 + 16, 60, "first start's places"},
        {dialog, {700, 200, 240, 128}, screen, 700, 200, "clear of the owner: kept"},
        {dialog, {100 + 488 + 4, 60, 240, 128}, screen, 604, 60, "frames would touch"},
        {dialog, {300, 500, 240, 128}, screen, 300, 500, "below it: kept"},
        {dialog, {550, 60, 240, 128}, {0, 0, 844, 768}, 604, 60, "just room on the right"},
        {{700, 60, 488, 341}, {900, 60, 240, 128}, screen, 700 - 16 - 240, 60, "room on the left"},
        {{700, 900, 488, 100}, {900, 900, 240, 128}, screen, 444, 896, "left, level on the screen"},
        {dialog, {550, 60, 300, 190}, {0, 0, 900, 768}, 100, 60 + 341 + 16, "room below only"},
        {{76, 150, 488, 330}, {76, 150, 240, 128}, vga, 76, 150 - 16 - 128, "room above only"},
        {at_corner, {0, 0, 240, 128}, xga, 488 + 16, 0, "1024 x 768, both at 0,0: beside"},
        {at_corner, {0, 0, 240, 128}, vga, 640 - 240, 480 - 128, "640 x 480: the far corner"},
        {at_corner, {400, 352, 240, 128}, vga, 400, 352, "640 x 480, in the far corner: kept"},
        {at_corner, {0, 0, 800, 128}, vga, 0, 480 - 128, "wider than the screen: below"},
        {{0, 0, 640, 480}, {100, 100, 240, 128}, vga, 100, 100, "an owner the size of the screen"},
        {dialog, {-500, 2000, 240, 128}, screen, 0, 1024 - 128, "kept off the screen: onto it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const int w = c.kept.width, h = c.kept.height;
        const WindowPoint p =
            window_beside_place(c.owner, w, h, c.screen, gap, WindowPoint{c.kept.x, c.kept.y});
        EXPECT_EQ(p, (WindowPoint{c.x, c.y}));
        // No place on the screen has the owner cover less of the window.
        const WindowRect& s = c.screen;
        // A window larger than the screen gets the screen's own corner as its one position on that
        // axis; otherwise the loops would not run and the check would pass untested.
        const int x_end = std::max(s.x, s.x + s.width - w),
                  y_end = std::max(s.y, s.y + s.height - h);
        const int64_t got = windows_shared(c.owner, {p.x, p.y, w, h}, gap);
        // Starts at the area found, so the search can only lower it, and equality below means no
        // position does better.
        int64_t least = got;
        for (int y = s.y; y <= y_end; ++y)
            for (int x = s.x; x <= x_end; ++x)
                least = std::min(least, windows_shared(c.owner, {x, y, w, h}, gap));
        EXPECT_EQ(got, least);
    }
    // With no place kept: the owner's right where there is room, else as above.
    EXPECT_EQ(window_beside_place(dialog, 240, 128, screen, gap), (WindowPoint{604, 60}));
    EXPECT_EQ(window_beside_place(at_corner, 240, 128, vga, gap), (WindowPoint{400, 352}));
    // Here each position is covered equally, so the owner's right is taken, pulled back to 640 -
    // 240 = 400, level with its top.
    EXPECT_EQ(window_beside_place({0, 0, 640, 480}, 240, 128, vga, gap), (WindowPoint{400, 0}));
}

}  // namespace
