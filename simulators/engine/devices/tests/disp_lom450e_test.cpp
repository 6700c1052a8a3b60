// The LOM450-E's display on the running module: a golden screen of the area, pattern, line,
// blink and clipboard commands, the two view pictures of the graphics, blink and text planes,
// and the port, backlight and beep commands.
#include <gtest/gtest.h>

#include "disp_golden.h"
#include "lom450e_stream.h"
#include "sim_harness.h"
#include "engine/display/disp_draw.h"
#include "engine/display/lom450/lom450e_cmds.h"

namespace {

TEST(DispLom450e, DrawingCommandsScreen)
{
    SimHarness h(SIM_LOM450_E);
    Bytes s = cat({esc("TC", {0}), esc("DL")});  // no terminal cursor in the corner
    // The sixteen patterns in two rows of 24 x 24 cells, each framed by 'RO' with its own
    // pattern inside; 'RM' over two overlapping windows gives one continuous pattern.
    for (int n = 1; n <= 16; ++n) {
        const int x = 4 + 28 * ((n - 1) % 8), y = 4 + 28 * ((n - 1) / 8);
        s = cat({s, esc("RO", with(rect(x, y, x + 23, y + 23), {uint8_t(n)}))});
    }
    s = cat({s, esc("RM", with(rect(232, 4, 280, 30), {8})),
             esc("RM", with(rect(260, 20, 315, 56), {8})),
             esc("RO", with(rect(232, 36, 250, 56), {0}))});
    // Lines with a 3 x 2 pen, a rectangle frame with the brush of 'GM', points, 'GW'.
    s = cat({s, esc("GZ", {3, 2}), esc("GD", rect(4, 70, 150, 110)), esc("GW", pt(4, 120)),
             esc("GM", {4}), esc("GR", rect(160, 66, 240, 120)), esc("GM", {0}), esc("GZ", {1, 1}),
             esc("GP", pt(250, 110)), esc("GP", pt(256, 114)), esc("GV", {3}),
             esc("GD", rect(244, 66, 315, 120))});
    // Inverted and set areas; a blinking inverted area, a blinking copy and a save of the
    // first two cells restored lower down.
    s = cat({s, esc("GV", {1}), esc("RS", rect(4, 130, 60, 160)), esc("RI", rect(30, 140, 90, 170)),
             esc("QI", rect(100, 130, 150, 170)), esc("QB", rect(4, 4, 27, 27)),
             esc("CS", rect(4, 4, 59, 27)), esc("CK", pt(200, 200)),
             // past the display's corner: cut at its edge
             esc("RS", rect(310, 230, 1000, 1000))});
    h.run(s);
    std::lock_guard lk(h.m().display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(h.m().display, "lom450e_drawing"));
}

// Picture A is graphics OR text, picture B (graphics XOR blink) OR text; both are blank while
// the display is off.
TEST(DispLom450e, ViewPicturesOfThePlanes)
{
    SimHarness h(SIM_LOM450_E);
    h.run(cat({esc("TC", {0}), esc("RS", rect(0, 0, 7, 0)), esc("QI", rect(4, 0, 11, 0))}));
    Display& d = h.m().display;
    {
        std::lock_guard lk(d.mem_lock);
        disp_pixel_set(d, d.term.data(), 13, 0, 1);
    }
    DispScreen screen;
    const SimDevice& dev = h.m().device;
    dev.screen(h.m(), d.geo.full(), screen);
    ASSERT_EQ(320, screen.width);
    ASSERT_EQ(240, screen.height);
    // x:          0  4  8  12 13
    struct Pixel {
        int x, a, b;
    } pixels[] = {{0, 1, 1}, {4, 1, 0}, {8, 0, 1}, {12, 0, 0}, {13, 1, 1}};
    for (const Pixel& p : pixels) {
        EXPECT_EQ(p.a, screen.a[size_t(p.x)]) << p.x;
        EXPECT_EQ(p.b, screen.b[size_t(p.x)]) << p.x;
    }
    // 'QL' stops the blinking; 'DA' blanks both pictures, 'DE' shows them again.
    h.run(esc("QL", rect(0, 0, 319, 0)));
    dev.screen(h.m(), d.geo.full(), screen);
    EXPECT_EQ(1, screen.b[4]);
    h.run(esc("DA"));
    dev.screen(h.m(), d.geo.full(), screen);
    EXPECT_EQ(0, screen.a[0]);
    EXPECT_EQ(0, screen.a[13]);
    h.run(esc("DE"));
    dev.screen(h.m(), d.geo.full(), screen);
    EXPECT_EQ(1, screen.a[0]);
}

TEST(DispLom450e, PortBacklightStatesAndBeep)
{
    SimHarness h(SIM_LOM450_E);
    SimModule& m = h.m();
    EXPECT_EQ(0, sim_port_output(m));  // the power-on write
    h.run(cat({esc("YW", {0, 0x55}), esc("YW", {1, 2})}));
    EXPECT_EQ(0x54, sim_port_output(m));
    Lom450eState& s = lom450e_state(m);
    EXPECT_EQ(1, s.backlight_state.load());
    struct Step {
        uint8_t b;
        int state;
    } steps[] = {{0, 0}, {2, 2}, {3, 2}, {5, 1}, {0xFE, 2}};
    for (const Step& st : steps) {
        h.run(esc("YL", {st.b}));
        EXPECT_EQ(st.state, s.backlight_state.load()) << int(st.b);
    }
    m.beep_enabled = true;
    h.run(cat({esc("J", {0}), esc("J", {4})}));
    EXPECT_EQ(std::vector<int>{4}, h.observer.take_beeps());
}

}  // namespace
