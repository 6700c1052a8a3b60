// The pixels of a line under both stepping rules, with and without its last point.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "imaging/picture/line_walk.h"

namespace {

std::string walked(int32_t x0, int32_t y0, int32_t x1, int32_t y1, LineSteps steps, LineEnd end)
{
    std::string out;
    line_walk(
        x0, y0, x1, y1,
        [&](int32_t x, int32_t y) {
            out += "(" + std::to_string(x) + "," + std::to_string(y) + ")";
        },
        steps, end);
    return out;
}

TEST(LineWalk, PixelsByRuleAndEnd)
{
    constexpr LineSteps NEAREST = LineSteps::NEAREST, MODULE = LineSteps::MODULE;
    constexpr LineEnd WITH = LineEnd::WITH_LAST, WITHOUT = LineEnd::WITHOUT_LAST;
    struct Case {
        int32_t x0, y0, x1, y1;
        LineSteps steps;
        LineEnd end;
        const char* pixels;
    };
    const Case cases[] = {
        // One point is one pixel, whatever the end.
        {3, 4, 3, 4, NEAREST, WITH, "(3,4)"},
        {3, 4, 3, 4, NEAREST, WITHOUT, "(3,4)"},
        {3, 4, 3, 4, MODULE, WITH, "(3,4)"},
        {-2, 0, 1, 0, NEAREST, WITH, "(-2,0)(-1,0)(0,0)(1,0)"},
        {-2, 0, 1, 0, NEAREST, WITHOUT, "(-2,0)(-1,0)(0,0)"},
        {0, 0, 0, -2, MODULE, WITH, "(0,0)(0,-1)(0,-2)"},
        // The rules differ on a shallow line: the nearest pixels step in the middle, the
        // module's count steps once it has used up its columns.
        {0, 0, 4, 1, NEAREST, WITH, "(0,0)(1,0)(2,1)(3,1)(4,1)"},
        {0, 0, 4, 1, MODULE, WITH, "(0,0)(1,0)(2,0)(3,1)(4,1)"},
        // The nearest pixels are walked from the first end; the module walks from the left.
        {4, 1, 0, 0, NEAREST, WITH, "(4,1)(3,1)(2,0)(1,0)(0,0)"},
        {4, 1, 0, 0, NEAREST, WITHOUT, "(4,1)(3,1)(2,0)(1,0)"},
        {4, 1, 0, 0, MODULE, WITH, "(0,0)(1,0)(2,0)(3,1)(4,1)"},
        // The module leaves out the given last end, also when it walks from it.
        {4, 1, 0, 0, MODULE, WITHOUT, "(1,0)(2,0)(3,1)(4,1)"},
        {1, 0, 0, 4, NEAREST, WITH, "(1,0)(1,1)(0,2)(0,3)(0,4)"},
        {1, 0, 0, 4, MODULE, WITH, "(0,4)(0,3)(0,2)(1,1)(1,0)"},
        {0, 0, 3, 3, NEAREST, WITH, "(0,0)(1,1)(2,2)(3,3)"},
        {0, 3, 3, 0, MODULE, WITH, "(0,3)(1,2)(2,1)(3,0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walked(c.x0, c.y0, c.x1, c.y1, c.steps, c.end), c.pixels)
            << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
}

TEST(LineWalk, APlotAnsweringFalseEndsTheWalk)
{
    for (const LineSteps steps : {LineSteps::NEAREST, LineSteps::MODULE}) {
        std::vector<std::pair<int32_t, int32_t>> seen;
        line_walk(
            0, 0, 9, 2,
            [&](int32_t x, int32_t y) {
                seen.emplace_back(x, y);
                return x < 3;
            },
            steps);
        ASSERT_EQ(seen.size(), 4u);
        EXPECT_EQ(seen.back().first, 3);
    }
}

TEST(LineWalk, EndsAtTheEdgesOfTheNumberRange)
{
    // The walk stops at its last pixel, also where one more step would leave int32_t.
    for (const LineSteps steps : {LineSteps::NEAREST, LineSteps::MODULE}) {
        EXPECT_EQ(walked(INT32_MAX - 2, 0, INT32_MAX, 1, steps, LineEnd::WITH_LAST),
                  steps == LineSteps::NEAREST ? "(2147483645,0)(2147483646,1)(2147483647,1)"
                                              : "(2147483645,0)(2147483646,0)(2147483647,1)");
        EXPECT_EQ(walked(0, INT32_MIN + 1, 0, INT32_MIN, steps, LineEnd::WITH_LAST),
                  "(0,-2147483647)(0,-2147483648)");
    }
}

}  // namespace
