// The pixels of a one-pixel line between two points, handed one at a time to the caller, who
// draws them (and leaves out what lies outside the picture). Two rules of stepping:
//
//   NEAREST  the pixels nearest the ideal line, walked from the first end to the second (the
//            editors' pictures)
//   MODULE   the display modules' own rule, which the simulators follow dot for dot: walked
//            from the left end; along the longer side every pixel is drawn, and the shorter
//            side steps on each time a count, started at the longer side's number of pixels
//            and lowered by the shorter side's number at each pixel, reaches zero or less
//
// The last end may be left out (a line whose ends are one point still gives that pixel), and
// the caller may stop the walk early.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

enum class LineSteps { NEAREST, MODULE };
enum class LineEnd { WITH_LAST, WITHOUT_LAST };

// Calls plot(x, y) for each pixel of the line from (x0, y0) to (x1, y1); WITHOUT_LAST leaves
// out (x1, y1). A plot that answers a bool ends the walk by answering false.
template <class Plot>
void line_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Plot&& plot,
               LineSteps steps = LineSteps::NEAREST, LineEnd end = LineEnd::WITH_LAST)
{
    const bool leave_last = end == LineEnd::WITHOUT_LAST && (x0 != x1 || y0 != y1);
    auto put = [&](int64_t x, int64_t y) {
        if (leave_last && x == x1 && y == y1)
            return true;
        if constexpr (std::is_same_v<decltype(plot(int32_t(x), int32_t(y))), bool>) {
            return plot(int32_t(x), int32_t(y));
        } else {
            plot(int32_t(x), int32_t(y));
            return true;
        }
    };
    if (steps == LineSteps::NEAREST) {
        const int64_t dx = std::llabs(int64_t(x1) - x0), sx = x0 < x1 ? 1 : -1;
        const int64_t dy = -std::llabs(int64_t(y1) - y0), sy = y0 < y1 ? 1 : -1;
        int64_t err = dx + dy;
        for (int64_t x = x0, y = y0;;) {
            if (!put(x, y) || (x == x1 && y == y1))
                return;
            const int64_t e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
    }
    // The module's rule: from the left end, counting pixels with both ends.
    int64_t xa = x0, ya = y0, xb = x1, yb = y1;
    if (xb < xa) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const int64_t columns = xb - xa + 1, rows = std::llabs(yb - ya) + 1;
    const int64_t step = ya < yb ? 1 : -1;
    if (rows < columns) {
        int64_t err = columns;
        for (int64_t x = xa, y = ya; x <= xb; ++x) {
            if (!put(x, y))
                return;
            err -= rows;
            if (err <= 0) {
                err += columns;
                y += step;
            }
        }
        return;
    }
    int64_t err = rows;
    for (int64_t x = xa, y = ya;; y += step) {
        if (!put(x, y) || y == yb)
            return;
        err -= columns;
        if (err <= 0) {
            err += rows;
            ++x;
        }
    }
}
