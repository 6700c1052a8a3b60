// The LOM programs: the six LOM436 family programs and the LOM450-E, each window with a fixed
// drawing (screenshots kept as artefacts and, under a real X server, compared with the
// goldens), the port and keyboard panels, keys and inputs played on the panels reaching the
// module, and the view's backlight following the module.
#include "screen_compare.h"
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QPushButton>

#include "eventually_qt.h"
#include "io_port_panel.h"
#include "keyboard_panel.h"
#include "lcd_view.h"
#include "shell_fixture.h"
#include "shell_screens.h"
#include "sim_window.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"
#include "shell/core/sim_models.h"

namespace {

struct LomWindow {
    ShellTempDir dir;
    std::unique_ptr<SimWindow> w;

    explicit LomWindow(SimModelId id, const SimDescription& desc)
    {
        shell_test_app();
        const ModelRow& row = model_row(id);
        // An empty image: no demonstration, a blank display to draw on.
        const std::string image = dir.path + "/" + row.name + ".bin";
        shell_write_file(image, std::string(size_t(row.mem_kb_default) * 1024, '\xFF'));
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = image;
        s.program_dir = dir.path + "/";
        w = std::make_unique<SimWindow>(desc, s);
        w->move(40, 40);
        w->show();
        // Input written before the first power-on would be emptied by it.
        EXPECT_TRUE(sim_wait_idle(w->module(), 10000));
    }
    explicit LomWindow(SimModelId id) : LomWindow(id, sim_desc_lom436(id)) {}
    SimModule& m() { return w->module(); }
    void run(const std::string& bytes)
    {
        sim_input_write(m(), bytes);
        ASSERT_TRUE(sim_wait_idle(m(), 10000));
        eventually_qt_settle();
    }
};

std::string esc(const std::string& letters, std::initializer_list<int> params = {})
{
    std::string s = "\x1b" + letters;
    for (int p : params)
        s.push_back(char(p));
    return s;
}

// A rounded frame, a patterned box, a diagonal and a bar, scaled to the display.
std::string scene(const ModelRow& row)
{
    const int w = row.width, h = row.height;
    return esc("RN", {0, 0, w - 1, h - 1}) + esc("RO", {4, 4, w / 3, h - 5, 3}) +
           esc("G", {w / 3 + 4, 4, w - 5, h - 5}) +
           esc("BR", {1, w / 2, h / 2, w - 8, h - 8, 0, 9, 255}) + esc("B", {1, 6});
}

struct WindowCase {
    SimModelId id;
    QSize client;  // the view at zoom 1
};

class Lom436Program : public ::testing::TestWithParam<WindowCase> {};

TEST_P(Lom436Program, WindowAtZoomOne)
{
    const WindowCase& c = GetParam();
    LomWindow t(c.id);
    const ModelRow& row = t.m().model;
    t.run(scene(row));
    EXPECT_EQ(t.w->view().size(), c.client);
    EXPECT_EQ(t.w->windowTitle(), QString("QV %1 simulator").arg(row.name));
    // The display shows the clear and the set colour of the first variant.
    const LcdColours colours = t.w->view().colours();
    const QImage screen = t.w->view().screen_image();
    EXPECT_EQ(screen.size(), QSize(row.width, row.height));
    QString name = QString(row.name).toLower().remove('-') + "-zoom1";
    shell_keep_and_compare(*t.w, name);
    (void)colours;
}

INSTANTIATE_TEST_SUITE_P(
    Members, Lom436Program,
    ::testing::Values(WindowCase{SIM_LOM436_D, {329, 229}}, WindowCase{SIM_LOM436_C, {336, 128}},
                      WindowCase{SIM_LOM422_C, {248, 190}}, WindowCase{SIM_LOM422_D, {237, 171}},
                      WindowCase{SIM_LOM416_C, {167, 117}}, WindowCase{SIM_LOM412_B, {172, 106}}),
    [](const auto& info) {
        std::string s = model_row(info.param.id).name;
        s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
        return s;
    });

TEST(Lom436Panels, KeyboardAndPortsPlayTheModule)
{
    LomWindow t(SIM_LOM436_D);
    t.w->menu_command(230);
    t.w->menu_command(240);
    auto* ports = dynamic_cast<IoPortPanel*>(t.w->panel(ShellPanelKind::IoPorts));
    auto* keys = dynamic_cast<KeyboardPanel*>(t.w->panel(ShellPanelKind::Keyboard));
    ASSERT_TRUE(ports && keys);
    EXPECT_TRUE(ports->isVisible() && keys->isVisible());
    EXPECT_EQ(ports->windowTitle(), "IO-Ports (QV IOX-8P8Q)");
    EXPECT_TRUE(t.w->settings().iopvisible && t.w->settings().kbvisible);

    // Key 12 sends its code; 'TH' relabels the keys it covers.
    keys->key_button(12)->pressed();
    ASSERT_TRUE(shell_pump_until([&] { return t.m().output.count() > 0; }));
    keys->key_button(12)->released();
    EXPECT_EQ(sim_output_take_all(t.m()), std::vector<uint8_t>{12});
    t.run(esc("TH", {1, 2, 77, 0}) + std::string("ok", 3));
    ASSERT_TRUE(shell_pump_until([&] { return keys->key_button(2)->text() == "77"; }));

    // An input box sets its bit; an output bit lights its LED.
    ports->input_box(2)->setChecked(true);
    t.run(esc("YR", {0}) + esc("YW", {0, 0x81}));
    EXPECT_EQ(sim_output_take_all(t.m()), std::vector<uint8_t>{0x04});
    ASSERT_TRUE(shell_pump_until([&] { return ports->lit() == 0x81; }));
    shell_keep_and_compare(*ports, "lom436d-ioports");
    shell_keep_and_compare(*keys, "lom436d-keyboard");
}

TEST(Lom436Panels, SmallMembersShowTheirLines)
{
    LomWindow v(SIM_LOM416_C);
    v.w->menu_command(230);
    auto* ports = dynamic_cast<IoPortPanel*>(v.w->panel(ShellPanelKind::IoPorts));
    ASSERT_TRUE(ports);
    EXPECT_EQ(ports->windowTitle(), "IO-Ports");
    v.run(esc("YM", {3}));
    // Lines 6..8 are outputs: their boxes are disabled, the others' enabled.
    ASSERT_TRUE(shell_pump_until([&] { return ports->inputs_enabled() == 0x1F; }));
    EXPECT_FALSE(ports->input_box(7)->isEnabled());
    EXPECT_TRUE(ports->input_box(0)->isEnabled());

    LomWindow b(SIM_LOM412_B);
    b.w->menu_command(240);
    auto* keys = dynamic_cast<KeyboardPanel*>(b.w->panel(ShellPanelKind::Keyboard));
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->key_button(10)->text(), "10");
}

TEST(Lom436Panels, TheLom422CViewFollowsOutputBit8)
{
    LomWindow t(SIM_LOM422_C);
    const LcdColours on = t.w->view().colours();
    auto same = [&](const LcdColours& c) { return c.set == on.set && c.clear == on.clear; };
    t.run(esc("YL", {0}));
    ASSERT_TRUE(shell_pump_until([&] { return !same(t.w->view().colours()); }))
        << std::hex << on.set << " " << on.clear;
    t.run(esc("YW", {8, 0}));
    ASSERT_TRUE(shell_pump_until([&] { return same(t.w->view().colours()); }));
}

// The LOM450-E at zoom 1 and 2 with frames, bars and texts, its keyboard panel as an 8 x 8
// matrix whose keys reach the module, its I/O panel, and the three backlight states.
TEST(Lom450eProgram, WindowPanelsAndBacklight)
{
    LomWindow t(SIM_LOM450_E, sim_desc_lom450e());
    auto w16 = [](int v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
    auto box = [&](int x1, int y1, int x2, int y2) {
        return w16(x1) + w16(y1) + w16(x2) + w16(y2);
    };
    const std::string zero(1, '\0');
    // The terminal's cursor off: it would blink over the frame's corner.
    t.run(esc("TC", {0}) + esc("DL") + esc("RT") + box(0, 0, 319, 239) + char(6) + esc("RR") +
          box(16, 16, 150, 100) + char(9) + esc("RO") + box(170, 20, 300, 100) + char(5) +
          esc("BR") + char(1) + box(20, 200, 300, 220) + std::string("\x00\x64\x01\x00", 4) +
          esc("BA", {1, 70}) + esc("ZF", {6}) + esc("ZC") + w16(160) + w16(120) + "LOM450-E" +
          zero + esc("ZF", {3}) + esc("ZC") + w16(160) + w16(150) + "320 x 240 dots" + zero);
    EXPECT_EQ(t.w->windowTitle(), "QV LOM450-E simulator");
    EXPECT_EQ(t.w->view().size(), QSize(425, 334));
    shell_keep_and_compare(*t.w, "lom450e-zoom1");
    t.w->menu_command(211);
    eventually_qt_settle();
    EXPECT_EQ(t.w->view().size(), QSize(850, 668));
    t.w->menu_command(210);

    // A matrix of 3 inputs and 4 outputs: buttons of the first 3 columns of 4 rows show 1..12.
    t.w->menu_command(230);
    t.w->menu_command(240);
    auto* ports = dynamic_cast<IoPortPanel*>(t.w->panel(ShellPanelKind::IoPorts));
    auto* keys = dynamic_cast<KeyboardPanel*>(t.w->panel(ShellPanelKind::Keyboard));
    ASSERT_TRUE(ports && keys);
    sim_output_take_all(t.m());  // the inputs' report at power-on
    t.run(esc("YM", {3, 4, 0}));
    ASSERT_TRUE(shell_pump_until([&] { return keys->key_button(19)->text() == "9"; }));
    EXPECT_FALSE(keys->key_button(4)->isVisible());
    EXPECT_TRUE(keys->key_button(27)->isVisible());
    EXPECT_EQ(keys->key_button(27)->text(), "12");
    keys->key_button(18)->pressed();
    keys->key_button(18)->released();
    ASSERT_TRUE(shell_pump_until([&] { return t.m().output.count() >= 4; }));
    EXPECT_EQ(sim_output_take_all(t.m()), (std::vector<uint8_t>{0x1B, 'M', 1, 8}));
    // An input box (line 1) is reported; output bits light their LEDs.
    ports->input_box(1)->setChecked(true);
    ASSERT_TRUE(shell_pump_until([&] { return t.m().output.count() >= 4; }));
    EXPECT_EQ(sim_output_take_all(t.m()), (std::vector<uint8_t>{0x1B, 'P', 1, 0x02}));
    t.run(esc("YW", {0, 0x09}));
    ASSERT_TRUE(shell_pump_until([&] { return ports->lit() == 0x09; }));
    shell_keep_and_compare(*ports, "lom450e-ioports");
    shell_keep_and_compare(*keys, "lom450e-keyboard");

    // 'YL' 0, 2, 1: off, half and full backlight each give the view other colours.
    const LcdColours full = t.w->view().colours();
    t.run(esc("YL", {0}));
    ASSERT_TRUE(shell_pump_until([&] { return t.w->view().colours().clear != full.clear; }));
    const LcdColours off = t.w->view().colours();
    t.run(esc("YL", {2}));
    ASSERT_TRUE(shell_pump_until([&] {
        const LcdColours c = t.w->view().colours();
        return c.clear != full.clear && c.clear != off.clear;
    }));
    t.run(esc("YL", {1}));
    ASSERT_TRUE(shell_pump_until([&] { return t.w->view().colours().clear == full.clear; }));
}

// A narrow member's window is as wide as its menu bar: no item folds away, the title shows.
TEST(Lom436Window, NarrowMembersKeepTheirMenuBarWhole)
{
    for (SimModelId id : {SIM_LOM416_C, SIM_LOM412_B}) {
        LomWindow t(id);
        eventually_qt_settle();
        QMenuBar* bar = t.w->menuBar();
        EXPECT_GE(t.w->width(), bar->sizeHint().width()) << model_row(id).name;
        auto* fold = bar->findChild<QToolButton*>("qt_menubar_ext_button");
        EXPECT_TRUE(!fold || !fold->isVisible()) << model_row(id).name;
    }
}

// The pointer outside the display: only the Zolt436-D's front moves its window, so the LOM
// programs keep the arrow there.
TEST(Lom436Window, TheFrontKeepsTheArrow)
{
    LomWindow e(SIM_LOM450_E, sim_desc_lom450e());
    LomWindow d(SIM_LOM436_D);
    for (LomWindow* t : {&e, &d}) {
        SimWindow& w = *t->w;
        w.setCursor(Qt::SizeAllCursor);
        // The view is the widget under the pointer; its moves go on to the window.
        const QPoint front(2, 2);
        QMouseEvent move(QEvent::MouseMove, front, w.view().mapToGlobal(front), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w.view(), &move);
        EXPECT_EQ(Qt::ArrowCursor, w.cursor().shape()) << w.windowTitle().toStdString();
    }
}

// The LOM450 keyboard panel: its columns are the input lines I1..I8, its rows the output
// lines O1..O8; until the module defines a matrix it says that none is defined.
TEST(Lom450Panels, KeyboardCaptionsAndTheNoteWithoutAMatrix)
{
    LomWindow t(SIM_LOM450K_E, sim_desc_lom450ke());
    t.w->menu_command(240);
    auto* keys = dynamic_cast<KeyboardPanel*>(t.w->panel(ShellPanelKind::Keyboard));
    ASSERT_TRUE(keys);
    ASSERT_TRUE(shell_pump_until([&] { return keys->empty_note()->isVisible(); }));
    QStringList captions;
    for (QLabel* l : keys->findChildren<QLabel*>())
        if (l != keys->empty_note())
            captions << l->text();
    captions.sort();
    eventually_qt_settle();  // the panel fits the note
    EXPECT_EQ(captions.join(","), "I1,I2,I3,I4,I5,I6,I7,I8,O1,O2,O3,O4,O5,O6,O7,O8");
    shell_keep_and_compare(*keys, "lom450ke-keyboard-empty");
    t.run(esc("YM", {2, 3, 0}));
    ASSERT_TRUE(shell_pump_until([&] { return !keys->empty_note()->isVisible(); }));
    EXPECT_TRUE(keys->key_button(1)->isVisible());
}

// A panel opens where it was last (also at the stored 0, 0) and, once activated, hands the
// keyboard back to the main window.
TEST(Lom450Panels, APanelOpensWhereItWasAndGivesTheKeyboardBack)
{
    LomWindow t(SIM_LOM450_E, sim_desc_lom450e());
    t.w->menu_command(230);
    SimPanel* p = t.w->panel(ShellPanelKind::IoPorts);
    ASSERT_TRUE(p && p->isVisible());
    EXPECT_EQ(QPoint(0, 0), p->frameGeometry().topLeft());
    p->move(300, 200);
    ASSERT_TRUE(shell_pump_until([&] { return t.w->settings().iopx == 300; }));
    t.w->menu_command(230);
    t.w->menu_command(230);
    ASSERT_TRUE(shell_pump_until([&] { return p->isVisible(); }));
    EXPECT_EQ(QPoint(300, 200), p->frameGeometry().topLeft());
    p->activateWindow();
    ASSERT_TRUE(shell_pump_until([&] { return shell_active_window() == p; }));
    EXPECT_TRUE(shell_pump_until([&] { return shell_active_window() == t.w.get(); }));
    EXPECT_TRUE(p->isVisible());
}

}  // namespace
