#include "ins_geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr PasteWeights WEIGHTS[] = {{0, 0, 0, 0}, {6, 3, 6, 3}, {9, 5, 9, 5}, {12, 8, 12, 8}};

}  // namespace

int ins_nint(double v)
{
    // Values beyond any picture (or not numbers) only come from damaged settings.
    constexpr double LIMIT = 1 << 30;
    if (!(std::abs(v) < LIMIT))
        return v > 0 ? int(LIMIT) : std::isnan(v) ? 0 : -int(LIMIT);
    return int(std::nearbyint(v));
}

int ins_math_angle(int32_t settings_angle)
{
    const int64_t t = (90 - int64_t(settings_angle)) % 360;
    return int(t < 0 ? t + 360 : t);
}

int ins_sweep(int begin_deg, int end_deg)
{
    if (begin_deg == end_deg)
        return 360;
    const int s = begin_deg - end_deg;
    return s < 0 ? s + 360 : s;
}

double ins_step_clockwise(double angle, double step)
{
    angle -= step;
    return angle < 0 ? angle + 360.0 : angle;
}

double ins_step_counter_clockwise(double angle, double step)
{
    angle += step;
    return angle >= 360.0 ? angle - 360.0 : angle;
}

InsPoint ins_point(const InsGeometry& g, double r, double t)
{
    const double rad = t * M_PI / 180.0;
    return {g.cx + ins_nint(r * std::cos(rad)), g.canvas_h - g.cy_up - ins_nint(r * std::sin(rad))};
}

int ins_frame_count(const InstrumentSettings& s, int sweep)
{
    int64_t arc = int64_t(2 * M_PI * double(s.length_begin) * double(sweep) / 360.0);
    arc = std::clamp<int64_t>(arc, 0, 254);
    const int64_t main = s.main_segments, sub = s.sub_segments;
    int64_t n = 1;
    switch (std::clamp(s.resolution, 0, 3)) {
    case INS_RES_MAIN_SCALE: n = main > 0 ? main + 1 : arc / 8 + 1; break;
    case INS_RES_SUB_SCALE: n = main > 0 ? main * sub + 1 : arc / 4 + 1; break;
    case INS_RES_HIGH: n = arc / 2 + 1; break;
    default: n = arc + 1; break;
    }
    return int(std::clamp<int64_t>(n, 1, INS_MAX_FRAMES));
}

double ins_frame_angle(const InstrumentSettings& s, const InsGeometry& g, int a)
{
    double angle = s.counter_clockwise ? g.end_deg : g.begin_deg;
    if (g.frames <= 1)
        return angle;
    const double step = double(g.sweep) / double(g.frames - 1);
    for (int i = 1; i < a; ++i)
        angle = s.counter_clockwise ? ins_step_counter_clockwise(angle, step)
                                    : ins_step_clockwise(angle, step);
    return angle;
}

void ins_antialias_weights(int level, PasteWeights& w)
{
    if (level >= 0 && level <= 3)
        w = WEIGHTS[level];
}
