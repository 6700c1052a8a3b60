#include "platform/window_place.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

void PrintTo(const WindowRect& r, std::ostream* os)
{
    *os << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

constexpr int64_t INT_TOP = 2147483647;
constexpr int64_t INT_BOTTOM = -INT_TOP - 1;

TEST(WindowPlace, StoredEdgesBecomeARectangleAWindowSystemTakes)
{
    struct Case {
        int64_t left, top, right, bottom;
        WindowRect want;
    };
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

}  // namespace
