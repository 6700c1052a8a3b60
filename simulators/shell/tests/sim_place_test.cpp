// Where the simulator's window and its panels open from places stored far off the screen: each
// is placed once its own size is known (the zoom, the menu bar, the panel's layout), wholly on
// the screen's free area where it fits (its corner on the area where it does not), and the
// places saved at the end are those on the screen.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "eventually_qt.h"
#include "platform/ini.h"
#include "platform/qt/screen_place.h"
#include "shell_fixture.h"
#include "sim_panel.h"
#include "sim_window.h"
#include "shell/core/sim_description.h"
#include "engine/fw_thread.h"
#include "engine/sim_module.h"
#include "shell/core/sim_models.h"

namespace {

// Whole on the area along each axis where it fits there, else at the area's start.
bool placed_on(const QRect& frame, const QRect& area)
{
    const auto axis = [](int at, int size, int start, int room) {
        return size <= room ? at >= start && at + size <= start + room : at == start;
    };
    return axis(frame.x(), frame.width(), area.x(), area.width()) &&
           axis(frame.y(), frame.height(), area.y(), area.height());
}

std::string placed_text(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST(SimPlace, PlacesFarOffTheScreenBringTheWindowAndItsPanelsWhollyOntoIt)
{
    struct Case {
        const char* value;  // every stored place
        int zoom;
    };
    // At zoom 2 the LOM450-E's window is wider than the offscreen platform's screen.
    for (const Case c : {Case{"5000", 1}, Case{"2147483647", 1}, Case{"5000", 2}}) {
        SCOPED_TRACE(std::string(c.value) + " at zoom " + std::to_string(c.zoom));
        shell_test_app();
        ShellTempDir dir;
        const ModelRow& row = model_row(SIM_LOM450_E);
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = dir.path + "/" + row.name + ".bin";
        s.program_dir = dir.path + "/";
        shell_write_file(s.image_path, std::string(size_t(row.mem_kb_default) * 1024, '\xFF'));
        std::string ini =
            std::string("[") + row.name + "]\r\nzoom=" + std::to_string(c.zoom) + "\r\n";
        for (const char* key : {"xpos", "ypos", "iopx", "iopy", "kbx", "kby", "lcdx", "lcdy"})
            ini += std::string(key) + "=" + c.value + "\r\n";
        ini += "iopvisible=1\r\nkbvisible=1\r\nlcdvisible=1\r\n";
        shell_write_file(s.settings_path, ini);

        auto w = std::make_unique<SimWindow>(sim_desc_lom450e(), s);
        w->show();
        ASSERT_TRUE(sim_wait_idle(w->module(), 10000));
        std::vector<QWidget*> windows{w.get()};
        for (ShellPanelKind kind :
             {ShellPanelKind::IoPorts, ShellPanelKind::Keyboard, ShellPanelKind::Dotmatrix}) {
            SimPanel* p = w->panel(kind);
            ASSERT_NE(nullptr, p);
            windows.push_back(p);
        }
        ASSERT_TRUE(shell_pump_until([&] {
            for (QWidget* x : windows)
                if (!x->isVisible())
                    return false;
            return true;
        }));
        const QRect area = screen_place_area(w.get());
        for (QWidget* x : windows)
            EXPECT_TRUE(shell_pump_until([&] { return placed_on(x->frameGeometry(), area); }))
                << x->windowTitle().toStdString() << " at " << placed_text(x->frameGeometry());
        std::vector<QPoint> corners;
        for (QWidget* x : windows)
            corners.push_back(x->frameGeometry().topLeft());
        w->close();
        w.reset();

        IniFile saved;
        ASSERT_TRUE(ini_load(saved, s.settings_path));
        const char* keys[][2] = {
            {"xpos", "ypos"}, {"iopx", "iopy"}, {"kbx", "kby"}, {"lcdx", "lcdy"}};
        for (size_t i = 0; i < corners.size(); ++i) {
            EXPECT_EQ(corners[i].x(), ini_get_int(saved, row.name, keys[i][0], -1)) << keys[i][0];
            EXPECT_EQ(corners[i].y(), ini_get_int(saved, row.name, keys[i][1], -1)) << keys[i][1];
        }
    }
}

// The custom LCD dialog opens from its stored place at its own size, wholly on the screen, and
// keeps the place it had there.
TEST(SimPlace, TheCustomLcdDialogFromAPlaceFarOffTheScreenOpensWhollyOnIt)
{
    constexpr int CMD_CUSTOM = 273;
    shell_test_app();
    ShellTempDir dir;
    SimStartup s;
    s.settings_path = dir.path + "/simulator.ini";
    s.image_path = dir.path + "/Zolt436-D.bin";
    s.program_dir = dir.path + "/";
    shell_write_file(s.settings_path, "[Zolt436-D]\r\ncustx=5000\r\ncusty=5000\r\n");
    auto w = std::make_unique<SimWindow>(sim_desc_zolt436d(), s);
    w->show();
    const QRect area = screen_place_area(w.get());
    // Under the dialog's own event loop: once it shows and is placed, or at the deadline.
    QRect seen;
    bool placed = false;
    const auto deadline = std::chrono::steady_clock::now() + EVENTUALLY_DEADLINE;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* d = w->findChild<QDialog*>("customLcd");
        if (!d || !d->isVisible())
            return;
        seen = d->frameGeometry();
        placed = placed_on(seen, area);
        if (placed || std::chrono::steady_clock::now() > deadline) {
            watch.stop();
            d->reject();
        }
    });
    watch.start();
    w->menu_command(CMD_CUSTOM);
    EXPECT_TRUE(placed) << placed_text(seen);
    EXPECT_EQ(seen.x(), w->settings().custx);
    EXPECT_EQ(seen.y(), w->settings().custy);
}

}  // namespace
