// The LOM450K-E's analog inputs: calibration texts, the value's text, the replies of 'VD' and
// 'VS' as a table of commands and panel values (in the engine and through the COM link), the
// value drawn by 'VG' and bars linked to a channel as a golden screen, and limit windows
// reaching their analog macros.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lom450k_harness.h"
#include "sim_pty.h"
#include "engine/sim_com_link.h"
#include "engine/sim_ports.h"
#include "engine/display/lom450/lom450k_analog.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

const AnalogChannel& channel(SimHarness& h, int i)
{
    return lom450k_state(h.m()).analog_in.channels[size_t(i)];
}

TEST(Lom450kAnalog, CalibrationTextsSetGainOffsetAndTheText)
{
    struct Case {
        const char* text;
        int32_t gain, offset;
        int decimals, width;
        char point;
        bool negative;
    } cases[] = {
        // Raw 0..1023 shows 0..2550 without decimals.
        {"0=0 10=100\r", 2550, 0, 0, 4, '.', false},
        {"10=100 0=0\r", 2550, 0, 0, 4, '.', false},  // the points exchanged
        {"0=0.0 10=100.0\r", 25500, 0, 1, 6, '.', false},
        {"0=0,00 5=1,00\r", 5100, 0, 2, 5, ',', false},
        // Inputs with a point are already tenths: 5 and 25.
        {"0.5=10 2.5=20\r", 1224, 8, 0, 4, '.', false},
        {"2=-50 8=50\r", 4239, -83, 0, 4, '.', true},
        // Ending early keeps what was read: nothing, then the decimals of the first value.
        {"5\r", 2550, 0, 1, 5, '.', false},
        {"5=1,25\r", 2550, 0, 2, 5, ',', false},
        // Two equal input points give no gain: gain, offset and width stay.
        {"5=0 5=10\r", 2550, 0, 0, 5, '.', false},
    };
    for (const Case& c : cases) {
        KHarness h;
        h.run(cat({esc("VE", {1}), text(c.text)}));
        const AnalogChannel& a = channel(h, 0);
        EXPECT_EQ(c.gain, a.gain) << c.text;
        EXPECT_EQ(c.offset, a.offset) << c.text;
        EXPECT_EQ(c.decimals, a.decimals) << c.text;
        EXPECT_EQ(c.width, a.width) << c.text;
        EXPECT_EQ(c.point, char(a.point)) << c.text;
        EXPECT_EQ(c.negative, a.negative) << c.text;
        EXPECT_EQ(2550, channel(h, 1).gain) << "channel 2 keeps its calibration";
    }
}

TEST(Lom450kAnalog, ValueTextFillsItsWidthFromTheRight)
{
    struct Case {
        int width, decimals;
        int64_t value;
        const char* plain;
        const char* drawn;
    } cases[] = {
        {5, 1, 25, "  2.5", "\\X00\\W2.5"}, {5, 1, 5, "  0.5", "\\X00\\W0.5"},
        {5, 1, -5, " -0.5", "\\X0\\W-0.5"}, {5, 2, 5, " 0.05", "\\X0\\W0.05"},
        {4, 0, 0, "   0", "\\X000\\W0"},    {5, 1, 2550, "255.0", "255.0"},
        {3, 0, 12345, "12345", "12345"},  // wider than the width: nothing is cut
    };
    for (const Case& c : cases) {
        AnalogChannel a;
        a.width = uint8_t(c.width);
        a.decimals = uint8_t(c.decimals);
        EXPECT_EQ(c.plain, analog_format(a, c.value, false)) << c.value;
        EXPECT_EQ(c.drawn, analog_format(a, c.value, true)) << c.value;
    }
}

// One step of a transcript: the panel's raw value of a channel (-1: left), then a command and
// the module's answer.
struct Step {
    int ch;
    int raw;
    Bytes command;
    Bytes reply;
};

std::vector<Step> transcript()
{
    const Bytes none;
    return {
        {0, 1023, esc("VD", {1}), {27, 'D', 3, 1, 0xF6, 0x09}},  // 2550 tenths
        {0, 0, esc("VD", {3}), {27, 'D', 3, 1, 0, 0}},           // odd: channel 1
        {1, 512, esc("VD", {2}), {27, 'D', 3, 2, 0xFC, 0x04}},   // 1276
        {-1, 0, esc("VS", {2}), cat({{27, 'V', 6, 2}, text("127.6")})},
        {0, 10, esc("VS", {1}), cat({{27, 'V', 6, 1}, text("  2.5")})},
        {-1, 0, esc("VT", {1}), none},
        {-1, 0, cat({esc("V@", {1}), text("25"), Bytes{0}, esc("VS", {1})}),
         cat({{27, 'V', 6, 1}, text("  2.5")})},
        // Calibrated to 0..2550 without decimals; 'VD' keeps reporting tenths.
        {0, 1023, cat({esc("VE", {1}), text("0=0 10=100\r"), esc("VS", {1})}),
         cat({{27, 'V', 5, 1}, text("2550")})},
        {-1, 0, esc("VD", {1}), {27, 'D', 3, 1, 0xF6, 0x09}},
        // -50 at input 2, 50 at input 8: raw 0 is below the first point.
        {1, 0, cat({esc("VE", {2}), text("2=-50 8=50\r"), esc("VS", {2})}),
         cat({{27, 'V', 5, 2}, text(" -83")})},
        {1, 1023, esc("VS", {2}), cat({{27, 'V', 5, 2}, text("4156")})},
    };
}

TEST(Lom450kAnalog, RepliesOfValuesAsATranscript)
{
    KHarness h;
    for (const Step& s : transcript()) {
        if (s.ch >= 0)
            sim_analog_set(h.m(), s.ch, s.raw);
        h.run(s.command);
        EXPECT_EQ(s.reply, h.replies()) << "after " << testing::PrintToString(s.command);
    }
}

TEST(Lom450kAnalog, RepliesThroughTheComLink)
{
    SimPty pty;
    KHarness h;
    std::string error;
    ComLinkPtr link = com_link_open(h.m(), 5, 9600, false, &error);
    ASSERT_TRUE(link) << error;
    for (const Step& s : transcript()) {
        if (s.ch >= 0)
            sim_analog_set(h.m(), s.ch, s.raw);
        // A command and the version after it: the reply is complete when the version's
        // closing 0 arrived.
        pty.send(cat({s.command, esc("SV")}));
        const std::string version = "QV LOM450K-E V1.0 Rev.B simulation";
        const Bytes want = cat({s.reply, text(version), Bytes{0}});
        EXPECT_EQ(want, pty.receive(want.size(), [&] { com_link_poll(*link); }))
            << "after " << testing::PrintToString(s.command);
    }
}

TEST(Lom450kAnalog, ValuesDrawnAndLinkedBarsScreen)
{
    KHarness h;
    h.run(cat({esc("FD", {7, 0}), esc("DL"), esc("RF", cat({rect(0, 120, 319, 239), {1}})),
               esc("FB", {7, 2, 0})}));
    // Channel 1: white on blue in font 17, twice as large; first 255.0, then 2.5 over it (the
    // free places drawn in the background colour cover the longer value).
    sim_analog_set(h.m(), 0, 1023);
    h.run(cat({esc("FV", {1, 7, 1}), esc("VF", {1, 17}), esc("VZ", {1, 2, 2}),
               esc("VG", cat({{1}, point(200, 10)}))}));
    const std::vector<uint8_t> long_value = h.m().display.mem;
    EXPECT_EQ(7, h.pixel(199, 10 + 12)) << "the last digit ends at x 200";
    sim_analog_set(h.m(), 0, 10);
    h.run(esc("VG", cat({{1}, point(200, 60)})));
    h.run(esc("VG", cat({{1}, point(200, 10)})));
    // Channel 2: calibrated to -50..50, yellow on transparent, turned a quarter, in a pattern.
    sim_analog_set(h.m(), 1, 0);
    h.run(cat({esc("VE", {2}), text("2=-50 8=50\r"), esc("FV", {2, 3, 0x40}), esc("VW", {2, 1}),
               esc("VM", {2, 4}), esc("VZ", {2, 3, 3}), esc("VG", cat({{2}, point(20, 220)}))}));
    // Bars: 1 grows right with channel 1, 2 upwards with channel 2 over 0..127.
    sim_analog_set(h.m(), 0, 512);
    sim_analog_set(h.m(), 1, 1023);
    h.run(cat({esc("VR", cat({{1, 1}, rect(80, 130, 300, 150), {0, 255, 1, 0}})),
               esc("VO", cat({{2, 2}, rect(280, 160, 300, 230), {0, 127, 1, 0}})), esc("VB", {1}),
               esc("VB", {2}), esc("BA", {1, 7}), esc("BS", {1}), esc("BS", {2})}));
    EXPECT_EQ((Bytes{27, 'B', 2, 1, 128, 27, 'B', 2, 2, 127}), h.replies())
        << "linked bars show raw / 4 ('BA' too), within their range";
    EXPECT_TRUE(matches(h.m(), "lom450k_analog"));
    // 2.5 drawn over 255.0 looks as 2.5 drawn on the empty display: its free places, drawn
    // in the background colour, covered the longer value.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(h.pixel(x, 60 + y), h.pixel(x, 10 + y)) << x << "," << y;
    EXPECT_NE(long_value, h.m().display.mem);
    // A bar defined by the 'B' group is no longer linked.
    h.run(cat({esc("BR", cat({{1}, rect(80, 130, 300, 150), {0, 255, 1, 0}})), esc("BA", {1, 7}),
               esc("BS", {1})}));
    EXPECT_EQ((Bytes{27, 'B', 2, 1, 7}), h.replies());
}

TEST(Lom450kAnalog, LimitWindowsStartTheirMacros)
{
    SimHarness h(SIM_LOM450K_E, 0, false);
    const uint32_t table = h.m().model.tables.analog;
    uint32_t free = 12000;
    for (uint8_t n = 0; n < 20; ++n)
        free = put_macro(h.m(), table, n, esc("SB", {1, n}), free);
    h.start();
    h.idle();
    h.replies();
    // Limit 1 around 100 (raw 381..421), limit 2 around 200 (raw 782..822), 20 raw each side.
    h.run(cat({esc("VK", {1, 100, 200, 10}), esc("VK", {2, 100, 200, 10}), esc("VA", {1})}));
    EXPECT_EQ(Bytes{}, sorted_replies(h));
    struct Move {
        int ch, raw;
        Bytes macros;
        const char* why;
    } moves[] = {
        {0, 400, {0, 2, 5, 19}, "inside limit 1, below limit 2 (5); channel 2 below (19)"},
        {0, 300, {0, 1, 3, 7}, "below limit 1 (3, 7); still below limit 2"},
        {0, 500, {0, 2, 4, 8}, "above limit 1 while below limit 2 (4, 8)"},
        {0, 900, {0, 2, 6, 7}, "above limit 2 (6, 7); still above limit 1"},
        {0, 800, {0, 1}, "inside limit 2: no change of a window"},
        {0, 700, {0, 1, 5, 8}, "below limit 2 again while above limit 1 (5, 8)"},
        {1, 1000, {9, 10, 12, 14, 16, 17}, "channel 2 above both (14, 16, 17) and channel 1"},
    };
    for (const Move& mv : moves) {
        sim_analog_set(h.m(), mv.ch, mv.raw);
        h.run(esc("="));
        EXPECT_EQ(mv.macros, sorted_replies(h)) << mv.why;
    }
    EXPECT_EQ(2, channel(h, 0).limit1_state);
    EXPECT_EQ(1, channel(h, 0).limit2_state);
}

}  // namespace
