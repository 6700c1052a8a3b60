// Helpers of the LOM450 display tests: points and rectangles of 16-bit words as the commands
// take them, and the LOM450K-E's screen compared with a golden picture.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dib_golden.h"
#include "imaging/dib.h"
#include "sim_harness.h"
#include "simengine/sim_link.h"
#include "simlom450/lom450k_cmds.h"

inline Bytes point(int x, int y)
{
    return {uint8_t(x), uint8_t(x >> 8), uint8_t(y), 0};
}

inline Bytes rect(int x1, int y1, int x2, int y2)
{
    return cat({point(x1, y1), point(x2, y2)});
}

// A started LOM450K-E with the power-on's input report (ESC 'P' 1) taken.
struct KHarness : SimHarness {
    KHarness() : SimHarness(SIM_LOM450K_E) { replies(); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            sim_tick(m());
        idle();
    }
    uint8_t pixel(int x, int y) { return m().display.mem[size_t(y * 320 + x)]; }
};

// What the LOM450K-E's screen shows: the pixel values with the palette's shown colours at
// full light.
inline DibImage lom450k_screen_picture(SimModule& m)
{
    std::array<uint32_t, 256> colours{};
    lom450k_screen_colours(m, colours);
    DibImage dib;
    const Display& d = m.display;
    static_cast<void>(dib_alloc(dib, d.geo.width, d.geo.height, 8, 256));
    for (uint32_t i = 0; i < 256; ++i)
        dib_set_palette_entry(
            dib, i,
            BgrTriple{uint8_t(colours[i]), uint8_t(colours[i] >> 8), uint8_t(colours[i] >> 16)});
    for (int y = 0; y < d.geo.height; ++y)
        for (int x = 0; x < d.geo.width; ++x)
            dib_put_index(dib, x, y, d.mem[size_t(y * d.geo.width + x)]);
    return dib;
}

// Compares the LOM450K-E's screen with tests/golden/<name>.png of this folder.
inline ::testing::AssertionResult matches(SimModule& m, const std::string& name)
{
    return dib_matches_golden(lom450k_screen_picture(m),
                              std::string(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png");
}
