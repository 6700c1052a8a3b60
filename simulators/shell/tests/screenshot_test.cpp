// What a person sees: the Zolt436-D window at zoom 1 and 3, turned, and cut to the module's
// outline, with a fixed drawing on the display. The pictures are kept as artefacts
// (build/.../artefacts/screenshots). Under a real X server (the xvfb-run test
// "simshell_screenshots_xvfb") they are compared with the goldens in tests/golden; offscreen
// they are checked for the display's colours only.
#include "screen_golden.h"
#include <gtest/gtest.h>

#include <QImage>
#include <QMenuBar>
#include <QPainter>

#include <cstdlib>

#include "eventually_qt.h"
#include "lcd_view.h"
#include "shell_fixture.h"
#include "sim_window.h"
#include "shell/core/sim_models.h"
#include "engine/fw_thread.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"

namespace {

bool under_x()
{
    return shell_under_x();
}

// The window as drawn; where it is cut to the outline, the cut-away parts are grey.
QImage shot_of(SimWindow& w)
{
    QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!w.mask().isEmpty()) {
        QPainter p(&shot);
        p.setClipRegion(QRegion(shot.rect()).subtracted(w.mask()));
        p.fillRect(shot.rect(), QColor(128, 128, 128));
    }
    return shot;
}

void keep_and_compare(SimWindow& w, const QString& name)
{
    const QImage want(screen_golden_path(name));
    // Under X the window manager's answer to a resize (the outline drops the frame and the
    // menu) can come after the events have gone quiet: the shot waits for the window's size.
    if (under_x() && !want.isNull())
        eventually_qt([&] { return w.grab().size() == want.size(); });
    const QImage shot = shot_of(w);
    // The display shows the LCD's clear and set colours (variant 0: white on blue).
    const LcdColours c = w.view().colours();
    const QPoint display_centre =
        w.view().mapTo(&w, QPoint(w.view().width() / 2, w.view().height() / 2));
    const QRgb centre = shot.pixel(display_centre);
    EXPECT_TRUE((centre & 0xFFFFFF) == c.clear || (centre & 0xFFFFFF) == c.set)
        << name.toStdString();
    EXPECT_TRUE(screen_keep_and_compare(shot, name, 0.01));
}

}  // namespace

TEST(Screenshot, ZoomsTurnedAndOutlined)
{
    shell_test_app();
    ShellTempDir dir;
    // An empty image: no demonstration, a blank display to draw on.
    shell_write_file(dir.path + "/Zolt436-D.bin", std::string(32768, '\xFF'));
    SimStartup s;
    s.settings_path = dir.path + "/simulator.ini";
    s.image_path = dir.path + "/Zolt436-D.bin";
    s.program_dir = dir.path + "/";
    SimWindow w(sim_desc_zolt436d(), s);
    w.move(40, 40);
    w.show();
    SimModule& m = w.module();
    // A frame, a filled box, a diagonal and a text.
    const std::string draw = std::string("\x1b"
                                         "DL") +
                             "\x1b"
                             "GR" +
                             std::string("\x02\x02\xED\x7D", 4) +
                             "\x1b"
                             "RS" +
                             std::string("\x0A\x0A\x3B\x3B", 4) +
                             "\x1b"
                             "GD" +
                             std::string("\x46\x0A\xE3\x73", 4) +
                             "\x1b"
                             "ZL" +
                             std::string("\x0A\x50", 2) + "Zolt436-D" + std::string(1, '\0');
    sim_input_write(m, draw);
    ASSERT_TRUE(sim_wait_idle(m, 10000));
    eventually_qt_settle();
    keep_and_compare(w, "zolt436d-zoom1");
    w.menu_command(CMD_ZOOM3);
    eventually_qt_settle();
    EXPECT_EQ(QSize(292 * 3, 164 * 3), w.view().size());
    keep_and_compare(w, "zolt436d-zoom3");
    w.menu_command(CMD_ZOOM1);
    w.menu_command(CMD_VIEW90);
    eventually_qt_settle();
    EXPECT_EQ(QSize(164, 292), w.view().size());
    keep_and_compare(w, "zolt436d-turned");
    w.menu_command(CMD_VIEW90);
    w.menu_command(CMD_SHOW_WINDOW);
    eventually_qt_settle();
    EXPECT_FALSE(w.menuBar()->isVisible());
    keep_and_compare(w, "zolt436d-outlined");
}
