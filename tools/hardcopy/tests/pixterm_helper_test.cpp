// Pixterm's hardcopy as a user at an X desktop has it: the real Pixterm on a terminal, the
// real window helper. The window comes up by the terminal's window, Pixterm waits while it
// shows the ready message, the picture is on the clipboard and stays there after Pixterm
// has ended, and the window ends with Pixterm.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_follow.h"
#include "hc_module.h"
#include "hc_preview.h"
#include "hc_replies.h"
#include "imaging/codecs/bmp.h"
#include "pixterm/term_hardcopy.h"
#include "proc_ended.h"
#include "pty_console.h"
#include "screen_golden.h"
#include "support/pty_module.h"
#include "x_window.h"

using ::testing::IsEmpty;

namespace {

// How long a wait may take that takes in a program's start: the window helper is a Qt
// program built with the sanitizers, and on a loaded machine its first window (fonts,
// cursors, the desktop's services) comes far more slowly than a step of a running program.
constexpr std::chrono::milliseconds START_DEADLINE = 4 * EVENTUALLY_DEADLINE;

// The clipboard's picture, as another program reads it.
QImage clipboard_image()
{
    return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
}

TEST(PixtermWindow, RealWindowSitsByTheTerminalAndEndsWithPixtermLeavingTheClipboard)
{
    hc_test_app();
    if (!screen_under_x())
        GTEST_SKIP() << "needs an X server";
    PtyTempDir dir;
    PtyPair pty;
    // The terminal window Pixterm runs in, named in WINDOWID as terminal emulators do.
    QWidget terminal;
    terminal.setWindowTitle("terminal");
    terminal.setGeometry(300, 200, 500, 300);
    terminal.show();
    ASSERT_TRUE(eventually_qt([&] { return x_window("terminal").viewable; }));
    const XWindow term = x_window("terminal");

    // A Zolt436-D that answers one read-out. Pixterm asks only when CTRL+F1 is pressed, which
    // the test does at its own pace, so each read-out gets a module of its own, started just
    // before the key: it waits for Pixterm from then on and answers nothing it was not asked.
    const int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[row];
    HcPlan plan;
    ASSERT_TRUE(hc_plan(m, HC_PLAN_CONSOLE, plan));
    const auto one_readout = [&](ModuleSide& s) {
        if (hc_module_take_request(s, row, plan))
            s.write(hc_test_reply(plan.cfg, row, 0));
    };
    std::optional<FakeModule> module;
    const std::string pixterm = std::string(DMS_BIN_DIR) + "/Pixterm";
    PtyConsole con(pixterm, {"-c3", "-b115200"}, dir.path(),
                   {{"DMS_COM3", pty.slave_path()},
                    {"DMS_SYS_ROOT", dir.path()},
                    {"DMS_PORT_TABLE", dir / "ports.ini"},
                    {"XDG_STATE_HOME", dir / "state"},
                    {"DMS_LINK_DIR", dir / "link"},
                    {"WINDOWID", std::to_string(terminal.winId())}});
    ASSERT_TRUE(con.wait_for("F1=$01")) << con.seen;
    const std::string hint = "(Esc goes on without waiting for the Hardcopy window)";
    const std::string erased = "\r" + std::string(hint.size(), ' ') + "\r";

    // CTRL+F1: the window 20 right of and 40 below the terminal window's corner.
    module.emplace(pty, one_readout);
    con.type("\x1b[1;5P");
    ASSERT_TRUE(con.wait_for(hint)) << con.seen;
    EXPECT_THAT(module->finish(), IsEmpty());
    XWindow shown;
    ASSERT_TRUE(eventually_qt([&] { return (shown = x_window(HC_FOLLOW_TITLE)).viewable; },
                              START_DEADLINE));
    EXPECT_EQ(shown.x - shown.left, term.x + 20);
    EXPECT_EQ(shown.y - shown.top, term.y + 40);
    EXPECT_EQ(shown.width, 240);
    DibImage saved;
    ASSERT_TRUE(bmp_read(saved, dir / "Hardcopy.bmp"));
    const QImage picture = hc_qimage(saved);
    EXPECT_TRUE(eventually_qt([&] { return clipboard_image() == picture; }, START_DEADLINE))
        << "the saved picture is not on the clipboard";
    // Pixterm waits for the window; Esc goes on without it, and the window goes.
    con.read_some(200);
    EXPECT_EQ(con.seen.find(erased), std::string::npos) << "Pixterm did not wait";
    con.type("\x1b");
    ASSERT_TRUE(con.wait_for(erased)) << con.seen;
    EXPECT_TRUE(eventually_qt([&] { return !x_window(HC_FOLLOW_TITLE).viewable; }));
    EXPECT_TRUE(clipboard_image() == picture);
    const int first_keeper = shown.pid;
    ASSERT_GT(first_keeper, 0);

    // Again, and Pixterm is killed while the message shows: the window goes with it, the
    // picture stays on the clipboard (now served by the second window's helper).
    con.seen.clear();
    module.emplace(pty, one_readout);
    con.type("\x1b[1;5P");
    ASSERT_TRUE(con.wait_for(hint)) << con.seen;
    EXPECT_THAT(module->finish(), IsEmpty());
    ASSERT_TRUE(eventually_qt([&] { return (shown = x_window(HC_FOLLOW_TITLE)).viewable; },
                              START_DEADLINE));
    EXPECT_TRUE(eventually_qt([&] { return proc_ended(first_keeper); }, START_DEADLINE))
        << "the first helper keeps running after the second took the clipboard";
    ::kill(con.pid, SIGKILL);
    EXPECT_NE(con.exit_code(), -1);
    EXPECT_TRUE(eventually_qt([&] { return !x_window(HC_FOLLOW_TITLE).viewable; }))
        << "the window outlives Pixterm";
    EXPECT_TRUE(clipboard_image() == picture) << "the picture left the clipboard with Pixterm";

    // Once another program takes the clipboard, the helper ends.
    QApplication::clipboard()->setText("taken");
    EXPECT_TRUE(eventually_qt([&] { return proc_ended(shown.pid); }));
}

}  // namespace
