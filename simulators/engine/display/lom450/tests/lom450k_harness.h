// A running LOM450K-E for tests: rectangles and points as its commands take them, and the
// screen it shows compared with golden pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lom450k_golden.h"
#include "sim_harness.h"

inline Bytes rect(int x1, int y1, int x2, int y2)
{
    return {uint8_t(x1), uint8_t(x1 >> 8), uint8_t(y1), 0,
            uint8_t(x2), uint8_t(x2 >> 8), uint8_t(y2), 0};
}

inline Bytes point(int x, int y)
{
    return {uint8_t(x), uint8_t(x >> 8), uint8_t(y), 0};
}

inline ::testing::AssertionResult matches(SimModule& m, const std::string& name)
{
    return lom450k_matches_golden(m, name);
}

struct KHarness : SimHarness {
    // Started, with the power-on's input report (ESC 'P' 1) taken and the terminal cursor off
    // (it would blink in the corner).
    KHarness() : SimHarness(SIM_LOM450K_E)
    {
        run(esc("TC", {0}));
        replies();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            sim_tick(m());
        idle();
    }
    uint8_t pixel(int x, int y) { return m().display.mem[size_t(y * 320 + x)]; }
};

// The replies so far, sorted: for macros that each answer their number, in any order.
inline Bytes sorted_replies(SimHarness& h)
{
    Bytes r = h.replies();
    std::sort(r.begin(), r.end());
    return r;
}
