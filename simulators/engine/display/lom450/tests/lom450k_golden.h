// What the LOM450K-E's screen shows, for golden pictures: the pixel values with the palette's
// shown colours at full light, compared with tests/golden/<name>.png.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dib_golden.h"
#include "imaging/picture/dib.h"
#include "engine/sim_module.h"
#include "engine/display/lom450/lom450k_cmds.h"

// Fills the 256 palette entries from colours holding blue in the low byte, so 0xFF8800 is stored
// as 0x00, 0x88, 0xFF. Then copies display memory one byte a pixel, rows following each other
// without padding: at a width of 320, pixel (5, 2) is byte 645.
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

// Takes the picture at the moment of the call, so a test must run its commands and ticks first.
inline ::testing::AssertionResult lom450k_matches_golden(SimModule& m, const std::string& name)
{
    return dib_matches_golden(lom450k_screen_picture(m),
                              std::string(DMS_TEST_DATA_DIR) + "/tests/golden/" + name + ".png");
}
