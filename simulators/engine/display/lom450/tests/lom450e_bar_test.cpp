// The LOM450-E's bars drawn in user patterns of the memory image's pattern font.
#include <gtest/gtest.h>

#include <mutex>

#include "disp_golden.h"
#include "lom450_image.h"
#include "engine/display/disp_draw.h"
#include "engine/display/lom450/lom450e_looks.h"

namespace {

using lom450_test::put24;
using lom450_test::put_bytes;
using lom450_test::rect;

TEST(Lom450eBars, UserPatternsFromThePatternFont)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    // Pattern font: code 17 vertical stripes two pixels apart, code 18 horizontal stripes.
    put24(h.m(), LOM450E_PATTERN_FONT, 9000);
    put_bytes(h.m(), 9000, lom450_test::fh7_font(17, 2, 16, 16, [](int i, int k) {
                  return uint8_t(i == 0 ? 0xAA : (k / 2) % 3 == 0 ? 0xFF : 0x00);
              }));
    h.start();
    h.idle();
    // A framed bar in pattern 17, an unframed one in 18 that grows and shrinks, then an area in
    // 17: each use loads its pattern, so the area is not drawn in the bar's pattern.
    h.run(cat({esc("TC", {0}), esc("DL"),
               esc("BR", cat({{1}, rect(10, 10, 200, 40), {0, 100, 1, 17}})), esc("BA", {1, 70}),
               esc("BU", cat({{2}, rect(220, 10, 260, 200), {0, 50, 0, 18}})), esc("BA", {2, 50}),
               esc("BA", {2, 30}), esc("RM", cat({rect(10, 60, 100, 100), {17}}))}));
    std::lock_guard lk(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, "lom450e_bar_user_pattern"));
}

}  // namespace
