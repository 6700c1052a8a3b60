// The LOM450K-E running: colour drawing and the palette's banks as golden screens in both
// blink phases and over cycling steps, the hardcopy reply, the identification reply, and the
// analog inputs reaching their macros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "lom450k_harness.h"
#include "engine/display/lom450/lom450k_cmds.h"
#include "engine/display/lom450/lom450k_state.h"
#include "engine/sim_tick.h"

namespace {

// Sixteen colour stripes in four bands, one band per attribute, then a frame, a box, lines
// and an inverted area on top; the terminal's cursor off, so it does not blink in a corner.
Bytes colour_chart()
{
    Bytes b = cat({esc("TC", {0}), esc("FD", {7, 0})});
    for (int c = 0; c < 16; ++c)
        for (int a = 0; a < 4; ++a)
            b = cat({b, esc("RF", cat({rect(c * 20, a * 40, c * 20 + 19, a * 40 + 39),
                                       {uint8_t(c | a << 4)}}))});
    return cat({b, esc("FO", {3, 6, 1}), esc("RO", cat({rect(10, 170, 100, 230), {4}})),
                esc("FG", {9, 0x40}), esc("GZ", {2, 2}),
                esc("GD", cat({point(120, 170), point(300, 235)})),
                esc("RI", rect(40, 30, 199, 50)), esc("QI", rect(110, 200, 190, 235))});
}

TEST(Lom450kScreen, BanksBlinkBetweenTwoGoldenScreens)
{
    KHarness h;
    h.run(colour_chart());
    // Inverting skipped every pixel with an attribute; colour 2 became 5, 9 became 14.
    EXPECT_EQ(0x05, h.pixel(45, 35));
    EXPECT_EQ(0x12, h.pixel(45, 45));
    EXPECT_EQ(0x0E, h.pixel(185, 35));
    EXPECT_TRUE(matches(h.m(), "lom450k_chart_a"));
    h.ticks(6);  // the power-on blink period
    EXPECT_TRUE(matches(h.m(), "lom450k_chart_b"));
    h.run(esc("QZ", {0}));
    EXPECT_TRUE(matches(h.m(), "lom450k_chart_a"));
}

TEST(Lom450kScreen, BrushOfPointsAndFramesIsABuiltInPattern)
{
    // 'GM' sets the brush of 'GR' frames: a built-in pattern leaves out some of the frame's
    // pixels, 0 draws them all, and a user pattern's number keeps the brush.
    const auto frame_pixels = [](const Bytes& brush) {
        KHarness h;
        h.run(cat({esc("FG", {9, 0x40}), brush, esc("GR", rect(0, 0, 31, 31))}));
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                n += h.pixel(x, y) == 9;
        return n;
    };
    const int solid = frame_pixels(esc("GM", {0}));
    EXPECT_EQ(solid, 4 * 31);
    const int patterned = frame_pixels(esc("GM", {2}));
    EXPECT_GT(patterned, 0);
    EXPECT_LT(patterned, solid);
    EXPECT_EQ(frame_pixels(cat({esc("GM", {2}), esc("GM", {40})})), patterned);
}

TEST(Lom450kScreen, PaletteCommandAndCyclingOverTicks)
{
    KHarness h;
    h.run(cat({esc("QZ", {0}), esc("FP", {1, 5, 5, 5})}));
    for (int c = 0; c < 16; ++c)
        h.run(esc("RF", cat({rect(c * 20, 0, c * 20 + 19, 239), {uint8_t(0x10 | c)}})));
    EXPECT_TRUE(matches(h.m(), "lom450k_cycle_0"));
    h.run(esc("QR", {5, 2, 0, 1}));
    h.ticks(1);
    EXPECT_TRUE(matches(h.m(), "lom450k_cycle_1"));
    h.ticks(3);  // four steps bring the range round
    EXPECT_TRUE(matches(h.m(), "lom450k_cycle_0"));
}

// A palette change reaches the view only when a pixel shows an entry it changes, and the
// blinking and the cycling ask for ticks only then: an erased display neither wakes the
// program nor hears of the power-on's blinking banks.
TEST(Lom450kScreen, PaletteChangesThatNoPixelShowsTellNothing)
{
    KHarness h;
    RecordingObserver& o = h.observer;
    const auto told = [&] { return o.colour_changes.exchange(0); };
    const auto blink_fill = [&](uint8_t colour) {
        h.run(esc("RF", cat({rect(100, 100, 103, 101), {colour}})));
    };
    EXPECT_EQ(0, sim_tick_due(h.m()));
    h.ticks(60);
    EXPECT_EQ(0, told());
    blink_fill(0x30);  // colour 0 blinks to the blink colour, black: nothing changes
    EXPECT_EQ(0, sim_tick_due(h.m()));
    h.ticks(12);
    EXPECT_EQ(0, told());
    blink_fill(0x22);  // colour 2 blinks to its inverse every 6 ticks
    EXPECT_NE(0, sim_tick_due(h.m()));
    h.ticks(60);
    EXPECT_EQ(10, told());
    // A switched-off display is black: no ticks, nothing told.
    h.run(esc("DA"));
    EXPECT_EQ(0, sim_tick_due(h.m()));
    h.ticks(12);
    EXPECT_EQ(0, told());
    h.run(esc("DE"));
    // A new colour for an entry no pixel has changes nothing shown; one for colour 2 only
    // the colours (display memory is not copied again).
    h.run(esc("QZ", {0}));
    told();
    o.display_changes = 0;
    h.run(esc("FP", {5, 1, 2, 3}));
    EXPECT_EQ(0, told());
    h.run(esc("FP", {2, 1, 2, 3}));
    EXPECT_EQ(1, told());
    EXPECT_EQ(0, o.display_changes);
    // Cycling colours 4 to 7 of bank 1: ticks and steps told once a pixel shows one of them.
    h.run(esc("QR", {4, 7, 0, 1}));
    EXPECT_EQ(0, sim_tick_due(h.m()));
    h.ticks(4);
    EXPECT_EQ(0, told());
    blink_fill(0x16);
    EXPECT_EQ(1, sim_tick_due(h.m()));
    h.ticks(4);
    EXPECT_EQ(4, told());
}

TEST(Lom450kReplies, HardcopyIsAnEightBitBmpOfPaletteAAndTheRowsBottomUp)
{
    KHarness h;
    h.run(cat({esc("TC", {0}), esc("DF", {0x2F}), esc("RF", cat({rect(0, 0, 0, 0), {0x08}})),
               esc("RF", cat({rect(319, 239, 319, 239), {0x31}})), esc("DF", {64}), esc("UH")}));
    const Bytes file = h.replies();
    ASSERT_EQ(77878u, file.size());
    auto u32 = [&file](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    EXPECT_EQ(0, std::memcmp(file.data(), "BM", 2));
    EXPECT_EQ((std::vector<uint32_t>{77878, 1078, 40, 320, 240, 0x80001, 0, 0, 2777, 2777, 0}),
              (std::vector<uint32_t>{u32(2), u32(10), u32(14), u32(18), u32(22), u32(26), u32(30),
                                     u32(34), u32(38), u32(42), u32(46)}));
    const uint8_t* pal = file.data() + 54;
    EXPECT_EQ((Bytes{255, 255, 255, 0}), Bytes(pal + 4 * 7, pal + 4 * 8));  // colour 7
    EXPECT_EQ((Bytes{102, 102, 102, 0}), Bytes(pal + 4 * 8, pal + 4 * 9));  // colour 8: 6 x 17
    EXPECT_EQ((Bytes{136, 0, 255, 0}), Bytes(pal + 4 * 11, pal + 4 * 12));  // 15, 0, 8 as B G R
    EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(pal + 4 * 64, pal + 4 * 65));      // page 1
    const uint8_t* rows = file.data() + 1078;
    EXPECT_EQ(0x08, rows[239 * 320]);      // top-left pixel in the last row
    EXPECT_EQ(0x31, rows[319]);            // bottom-right pixel in the first row
    EXPECT_EQ(0x2F, rows[100 * 320 + 5]);  // DF 64 changed nothing
}

TEST(Lom450kReplies, IdentificationAndVersion)
{
    KHarness h;
    h.run(esc("?"));
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0x48, 0x40, 0x01, 0xF0, 0x00, 0x04, 0x41}), h.replies());
    h.run(esc("SV"));
    const std::string v = "QV LOM450K-E V1.0 Rev.B simulation";
    Bytes want(v.begin(), v.end());
    want.push_back(0);
    EXPECT_EQ(want, h.replies());
}

TEST(Lom450kAnalog, APanelValueReachesTheAnalogMacros)
{
    SimHarness h(SIM_LOM450K_E, 0, false);
    const uint32_t table = h.m().model.tables.analog;
    uint32_t free = 12000;
    for (uint8_t n : {0, 1, 2, 9, 10, 11, 12, 19})
        free = put_macro(h.m(), table, n, esc("SB", {1, n}), free);
    h.start();
    h.idle();
    h.replies();  // the power-on's input report
    const Bytes pass = esc("=");
    // Analog inputs off: a slider move starts nothing.
    sim_analog_set(h.m(), 0, 300);
    h.run(pass);
    EXPECT_EQ(Bytes{}, sorted_replies(h));
    // Switched on, the change waiting since then runs: any change (0), rising (2), and
    // channel 2 is below channel 1 (19).
    h.run(esc("VA", {1}));
    EXPECT_EQ((Bytes{0, 2, 19}), sorted_replies(h));
    // Channel 1 falls from 300 to 200: any change (0) and falling (1); it is above channel 2.
    sim_analog_set(h.m(), 0, 200);
    h.run(pass);
    EXPECT_EQ((Bytes{0, 1}), sorted_replies(h));
    // Channel 2 rises above channel 1: any change (10), rising (12), channel 1 below (9).
    sim_analog_set(h.m(), 1, 900);
    h.run(pass);
    EXPECT_EQ((Bytes{9, 10, 12}), sorted_replies(h));
    // The same value again changes nothing.
    sim_analog_set(h.m(), 1, 900);
    h.run(pass);
    EXPECT_EQ(Bytes{}, sorted_replies(h));
}

}  // namespace
