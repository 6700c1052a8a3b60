// The LOM450K-E program: the window in colour with the analog-input panel (screenshots kept
// as artefacts and, under a real X server, compared with the goldens), the screen colours
// following the palette and the backlight, a slider reaching an analog macro, and the
// demonstration programming an empty image and restarting the module.
#include <gtest/gtest.h>

#include <QSlider>

#include <algorithm>
#include <mutex>

#include "analog_panel.h"
#include "eventually_qt.h"
#include "lcd_view.h"
#include "shell_fixture.h"
#include "shell_screens.h"
#include "sim_window.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "shell/core/sim_models.h"

namespace {

constexpr int CMD_ANALOG_IN = 250;

std::string empty_image()
{
    return std::string(size_t(model_row(SIM_LOM450K_E).mem_kb_default) * 1024, '\xFF');
}

struct KWindow {
    ShellTempDir dir;
    std::unique_ptr<SimWindow> w;

    // With an image of `image` bytes (empty: none, the demonstration programs one).
    explicit KWindow(std::string image = empty_image())
    {
        shell_test_app();
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = dir.path + "/LOM450K-E.bin";
        s.program_dir = dir.path + "/";
        if (!image.empty())
            shell_write_file(s.image_path, image);
        w = std::make_unique<SimWindow>(sim_desc_lom450ke(), s);
        w->move(40, 40);
        w->show();
        EXPECT_TRUE(sim_wait_idle(w->module(), 10000));
    }
    SimModule& m() { return w->module(); }
    void run(const std::string& bytes)
    {
        sim_input_write(m(), bytes);
        ASSERT_TRUE(sim_wait_idle(m(), 10000));
        eventually_qt_settle();
    }
    QRgb shown(int x, int y) { return w->view().screen_image().pixel(x, y) & 0xFFFFFF; }
};

std::string esc(const std::string& letters, std::initializer_list<int> params = {})
{
    std::string s = "\x1b" + letters;
    for (int p : params)
        s.push_back(char(p));
    return s;
}

std::string rect(int x1, int y1, int x2, int y2)
{
    std::string s;
    for (int v : {x1, y1, x2, y2}) {
        s.push_back(char(v & 0xFF));
        s.push_back(char(v >> 8));
    }
    return s;
}

// Sixteen colour stripes over two banks, a framed box and two lines; blinking and the
// terminal's cursor off so the picture holds still.
std::string scene()
{
    std::string s = esc("QZ", {0}) + esc("TC", {0});
    for (int c = 0; c < 16; ++c) {
        s += esc("RF") + rect(c * 20, 0, c * 20 + 19, 99) + char(c);
        s += esc("RF") + rect(c * 20, 100, c * 20 + 19, 139) + char(c | 0x20);
    }
    return s + esc("FO", {7, 3, 0}) + esc("RO") + rect(10, 150, 150, 230) + char(5) +
           esc("FG", {6, 0x40}) + esc("GZ", {3, 3}) + esc("GD") + rect(170, 150, 310, 230) +
           esc("FG", {9, 0x40}) + esc("GD") + rect(170, 230, 310, 150);
}

TEST(Lom450kProgram, ColourWindowWithTheAnalogPanel)
{
    KWindow t;
    t.run(scene());
    EXPECT_EQ(QSize(430, 318), t.w->view().size());
    EXPECT_EQ(QString("QV LOM450K-E simulator"), t.w->windowTitle());
    EXPECT_EQ(0xFF0000u, t.shown(45, 50));   // colour 2 at full light
    EXPECT_EQ(0xFF0000u, t.shown(45, 120));  // its blinking bank, blinking stopped
    EXPECT_EQ(0xAAAAAAu, t.shown(305, 50));  // colour 15
    shell_keep_and_compare(*t.w, "lom450ke-zoom1");
    t.w->menu_command(CMD_ANALOG_IN);
    auto* panel = dynamic_cast<AnalogPanel*>(t.w->panel(ShellPanelKind::AnalogIn));
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(shell_pump_until([&] { return panel->isVisible(); }));
    panel->slider(0)->setValue(700);
    eventually_qt_settle();
    shell_keep_and_compare(*panel, "lom450ke-analog");
}

TEST(Lom450kProgram, ScreenColoursFollowThePaletteAndTheBacklight)
{
    KWindow t;
    t.run(esc("TC", {0}) + esc("QZ", {0}) + esc("DF", {2}));
    EXPECT_EQ(0xFF0000u, t.shown(0, 0));
    t.run(esc("FP", {2, 8, 15, 0}));
    EXPECT_TRUE(shell_pump_until([&] { return t.shown(0, 0) == 0x88FF00u; }));
    t.run(esc("YL", {2}));  // half: level 7, 15 shows 127 and 8 shows 56
    EXPECT_TRUE(shell_pump_until([&] { return t.shown(0, 0) == 0x387F00u; }));
    t.run(esc("DA"));
    EXPECT_TRUE(shell_pump_until([&] { return t.shown(0, 0) == 0; }));
}

// A new colour of a palette entry repaints only the pixels that show it now, not everywhere
// the entry was ever used.
TEST(Lom450kProgram, ANewPaletteColourRepaintsOnlyThePixelsThatShowIt)
{
    KWindow t;
    LcdView& view = t.w->view();
    t.run(esc("TC", {0}) + esc("QZ", {0}) + esc("DF", {2}));
    // Entry 5 covers a large area, then keeps only a 4 x 2 box of it.
    t.run(esc("RF") + rect(0, 0, 199, 99) + char(5));
    t.run(esc("RF") + rect(0, 0, 199, 99) + char(2));
    t.run(esc("RF") + rect(30, 40, 33, 41) + char(5));
    const QRgb before = t.shown(30, 40);
    t.run(esc("FP", {5, 15, 0, 15}));
    ASSERT_TRUE(shell_pump_until([&] { return t.shown(30, 40) != before; }));
    const ModulePicture& p = view.picture();
    const int z = view.zoom(), left = p.left / p.scale, top = p.top / p.scale;
    const QRect box(QPoint((left + 30) * z, (top + 40) * z),
                    QPoint((left + 34) * z - 1, (top + 42) * z - 1));
    EXPECT_TRUE(eventually_qt([&] { return view.last_repaint() == box; }));
    EXPECT_EQ(t.shown(29, 40), t.shown(0, 0));  // entry 2 around it is unchanged
}

// The palette's blinking on the window's tick: the blinking bank's pixels change colour and
// only they are repainted.
TEST(Lom450kProgram, ThePaletteBlinksOnTheTickRepaintingOnlyItsPixels)
{
    KWindow t;
    LcdView& view = t.w->view();
    t.run(esc("TC", {0}) + esc("QZ", {0}) + esc("DF", {2}));
    t.run(esc("RF") + rect(30, 40, 33, 41) + char(0x22));  // colour 2, bank 2: blinks inverted
    const QRgb steady = t.shown(30, 40), around = t.shown(29, 40);
    EXPECT_EQ(steady, around);
    t.run(esc("QZ", {1}));
    const ModulePicture& p = view.picture();
    const int z = view.zoom(), left = p.left / p.scale, top = p.top / p.scale;
    const QRect box(QPoint((left + 30) * z, (top + 40) * z),
                    QPoint((left + 34) * z - 1, (top + 42) * z - 1));
    // What is painted, at the zoom.
    const auto painted = [&](int x, int y) {
        return view.shown_image().pixel(x * z, y * z) & 0xFFFFFF;
    };
    EXPECT_EQ(steady, painted(30, 40));
    EXPECT_TRUE(shell_pump_until([&] { return painted(30, 40) != steady; }));
    EXPECT_EQ(painted(30, 40), t.shown(30, 40));
    EXPECT_TRUE(shell_pump_until([&] { return painted(33, 41) == steady; }));
    EXPECT_TRUE(eventually_qt([&] { return view.last_repaint() == box; }));
    EXPECT_EQ(around, painted(29, 40));
    EXPECT_EQ(around, painted(34, 41));
}

// The Analog In panel drives the analog group: analog macro 2 (channel 1 rising) reports the
// value's text and redraws the bar linked to the channel.
TEST(Lom450kProgram, ASliderDrivesTheAnalogMacroItsValueAndItsBar)
{
    std::string image = empty_image();
    const uint32_t table = model_row(SIM_LOM450K_E).tables.analog, at = 20000;
    const std::string body = esc("VS", {1}) + esc("VB", {1});
    for (int i = 0; i < 3; ++i) {
        image[table + 6 * 2 + size_t(i)] = char(at >> (8 * i));
        image[table + 6 * 2 + 3 + size_t(i)] = char(body.size() >> (8 * i));
    }
    image.replace(at, body.size(), body);
    KWindow t(image);
    // Bar 1 over 10..309 for the values 0..255, linked to channel 1.
    t.run(esc("VA", {1}) + esc("VR", {1, 1}) + rect(10, 200, 309, 220) +
          std::string{'\0', '\xFF', '\0', '\0'});
    t.w->menu_command(CMD_ANALOG_IN);
    auto* panel = dynamic_cast<AnalogPanel*>(t.w->panel(ShellPanelKind::AnalogIn));
    ASSERT_NE(nullptr, panel);
    panel->slider(0)->setValue(512);
    const std::string text = "\x1bV\x06\x01"
                             "127.6";
    std::string got;
    EXPECT_TRUE(shell_pump_until([&] {
        for (uint8_t b : sim_output_take_all(t.m()))
            got.push_back(char(b));
        return got.find(text) != std::string::npos;
    })) << got;
    ASSERT_TRUE(sim_wait_idle(t.m(), 10000));
    // Raw 512 / 4 = 128 of 0..255: the bar reaches the middle of its 298 inner pixels.
    std::lock_guard lk(t.m().display.mem_lock);
    const std::vector<uint8_t>& mem = t.m().display.mem;
    EXPECT_EQ(7, mem[210 * 320 + 100]);
    EXPECT_EQ(0, mem[210 * 320 + 250]);
}

TEST(Lom450kProgram, TheDemonstrationProgramsAnEmptyImageAndRestarts)
{
    KWindow t("");
    EXPECT_TRUE(shell_pump_until([&] { return sim_power_on_count(t.m()) >= 2; }));
    ASSERT_TRUE(sim_wait_idle(t.m(), 10000));
    const uint32_t startup = model_row(SIM_LOM450K_E).tables.startup;
    EXPECT_NE(0xFF, t.m().flash.bytes[startup]);
    // The chart's first stripe of colour 2.
    EXPECT_TRUE(shell_pump_until([&] {
        std::lock_guard hold(t.m().display.mem_lock);
        return t.m().display.mem[10 * 320 + 8 + 2 * 19] == 2;
    }));
}

}  // namespace
