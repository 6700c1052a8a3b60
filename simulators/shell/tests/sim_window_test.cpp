// The simulator's main window on the offscreen platform: start-up with and without an
// image, keys for a registered terminal, Alt codes, drops during a feed, the window
// position, settings that survive a restart, the COM menu and the message server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "applink/pipe_msg.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "custom_lcd_dialog.h"
#include "lcd_view.h"
#include "shell_fixture.h"
#include "sim_window.h"
#include "shell/core/sim_models.h"
#include "engine/fw_thread.h"
#include "engine/sim_demo.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"

namespace {

struct WindowFixture : ::testing::Test {
    ShellTempDir dir;
    LinkPtr link;

    void SetUp() override
    {
        shell_test_app();
        std::string link_dir = dir.path + "/link";
        link = link_open(link_dir);
        ASSERT_TRUE(link);
    }

    SimStartup startup(const std::string& file = "")
    {
        SimStartup s;
        s.settings_path = dir.path + "/simulator.ini";
        s.image_path = dir.path + "/Zolt436-D.bin";
        s.program_dir = dir.path + "/";
        s.command_line = file;
        s.link = link.get();
        return s;
    }

    std::unique_ptr<SimWindow> open(const std::string& file = "")
    {
        auto w = std::make_unique<SimWindow>(sim_desc_zolt436d(), startup(file));
        w->show();
        return w;
    }

    bool idle(SimWindow& w)
    {
        return shell_pump_until(
                   [&] { return !sim_feed_active(w.module()) && w.module().input.count() == 0; },
                   10000) &&
               sim_wait_idle(w.module(), 10000);
    }

    void key(SimWindow& w, int k, Qt::KeyboardModifiers mods, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QCoreApplication::sendEvent(&w, &press);
    }
    void key_up(SimWindow& w, int k, Qt::KeyboardModifiers mods)
    {
        QKeyEvent release(QEvent::KeyRelease, k, mods);
        QCoreApplication::sendEvent(&w, &release);
    }
};

}  // namespace

TEST_F(WindowFixture, NoImageRunsTheDemoWhichIsWrittenAtExit)
{
    auto w = open();
    EXPECT_EQ("QV Zolt436-D simulator", w->windowTitle().toStdString());
    ASSERT_TRUE(idle(*w));
    EXPECT_TRUE(w->module().flash.changed);
    w->close();
    const std::string image = shell_read_file(dir.path + "/Zolt436-D.bin");
    EXPECT_EQ(32768u, image.size());
    EXPECT_NE(std::string(32768, '\xFF'), image);
    EXPECT_NE(std::string::npos, shell_read_file(dir.path + "/simulator.ini").find("[Zolt436-D]"));
    // A second start loads that image and leaves the file alone.
    auto again = open();
    EXPECT_FALSE(sim_feed_active(again->module()));
}

TEST_F(WindowFixture, KeysGoToARegisteredTerminalOnly)
{
    auto w = open();
    SimModule& m = w->module();
    key(*w, Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(0u, m.keys.count());  // no terminal yet
    m.client = 77;
    key(*w, Qt::Key_F3, Qt::NoModifier);
    key(*w, Qt::Key_F10, Qt::NoModifier);
    key(*w, Qt::Key_A, Qt::NoModifier, "a");
    key(*w, Qt::Key_Adiaeresis, Qt::NoModifier, QString(QChar(0xE4)));
    key(*w, Qt::Key_ssharp, Qt::NoModifier, QString(QChar(0xDF)));
    // Alt with keypad 1, 2, 9: 129 when Alt is released; 3, 0, 0 gives 300 & 0xFF = 44.
    const auto alt_pad = Qt::AltModifier | Qt::KeypadModifier;
    for (int k : {Qt::Key_1, Qt::Key_2, Qt::Key_9})
        key(*w, k, alt_pad);
    EXPECT_EQ(5u, m.keys.count());
    key_up(*w, Qt::Key_Alt, Qt::NoModifier);
    for (int k : {Qt::Key_3, Qt::Key_Insert, Qt::Key_0})
        key(*w, k, alt_pad);
    key_up(*w, Qt::Key_Alt, Qt::NoModifier);
    std::vector<int> got;
    for (int c; (c = m.keys.get()) >= 0;)
        got.push_back(c);
    EXPECT_EQ((std::vector<int>{3, 0, 'a', 0x84, 0xE1, 129, 44}), got);
}

TEST_F(WindowFixture, ADropDuringAFeedIsIgnored)
{
    auto w = open();  // no image: the demonstration is being fed
    SimModule& m = w->module();
    shell_write_file(dir.path + "/drop.bin", "\x1b?");  // asks for the identification
    ASSERT_TRUE(sim_feed_active(m));
    auto drop = [&] {
        return w->drop_file(QString::fromStdString(dir.path + "/drop.bin"), QPoint(5, 5));
    };
    EXPECT_FALSE(drop());
    ASSERT_TRUE(idle(*w));
    EXPECT_EQ(0u, m.output.count());  // the drop was ignored
    EXPECT_TRUE(drop());              // fed once nothing else is
    EXPECT_TRUE(shell_pump_until([&] { return m.output.count() == 9; }));
}

TEST_F(WindowFixture, ZoomViewAndPositionSurviveARestart)
{
    {
        auto w = open();
        w->menu_command(CMD_ZOOM3);
        w->menu_command(CMD_VIEW90);
        EXPECT_TRUE(w->action(CMD_ZOOM3)->isChecked());
        EXPECT_FALSE(w->action(CMD_ZOOM1)->isChecked());
        EXPECT_TRUE(w->action(CMD_VIEW90)->isChecked());
        EXPECT_EQ(QSize(164 * 3, 292 * 3), w->view().size());
        w->move(-40, 30);  // partly off the screen: stored as 0, 0
        EXPECT_TRUE(
            shell_pump_until([&] { return w->settings().xpos == 0 && w->settings().ypos == 0; }));
        w->close();
    }
    const std::string ini = shell_read_file(dir.path + "/simulator.ini");
    EXPECT_NE(std::string::npos, ini.find("xpos=0")) << ini;
    EXPECT_NE(std::string::npos, ini.find("ypos=0")) << ini;
    auto w = open();
    EXPECT_EQ(3, w->view().zoom());
    EXPECT_TRUE(w->view().turned());
    EXPECT_TRUE(w->action(CMD_ZOOM3)->isChecked());
}

TEST_F(WindowFixture, OutlineHidesTheMenuAndCutsTheWindow)
{
    auto w = open();
    w->menu_command(CMD_SHOW_WINDOW);
    EXPECT_FALSE(w->action(CMD_SHOW_WINDOW)->isChecked());
    EXPECT_FALSE(w->menuBar()->isVisible());
    EXPECT_FALSE(w->mask().isEmpty());
    EXPECT_FALSE(w->mask().contains(QPoint(0, 0)));    // background corner cut away
    EXPECT_TRUE(w->mask().contains(QPoint(146, 82)));  // the display
    w->menu_command(CMD_SHOW_WINDOW);
    EXPECT_TRUE(w->menuBar()->isVisible());
    EXPECT_TRUE(w->mask().isEmpty());
}

TEST_F(WindowFixture, AMissingPortIsReportedAndNoneChecked)
{
    auto w = open();
    w->menu_command(CMD_COM8);
    EXPECT_NE(-1, w->last_message().indexOf("cannot open COM8 !"));
    EXPECT_TRUE(w->action(CMD_COM_NONE)->isChecked());
    EXPECT_FALSE(w->action(CMD_COM8)->isChecked());
    EXPECT_EQ("QV Zolt436-D simulator", w->windowTitle().toStdString());
    w->menu_command(CMD_BAUD_FIRST + 7);
    EXPECT_TRUE(w->action(CMD_BAUD_FIRST + 7)->isChecked());
    EXPECT_EQ(115200, w->settings().baud);
}

TEST_F(WindowFixture, MenuCommandsWithoutFiles)
{
    auto w = open();
    w->menu_command(CMD_HELP);
    EXPECT_NE(-1, w->last_message().indexOf("No help is installed"));
    w->menu_command(CMD_TERMINAL);  // no terminal program in the program directory
    EXPECT_NE(-1, w->last_message().indexOf("Pixterm"));
    w->menu_command(CMD_VARIANT0 + 1);
    EXPECT_EQ(0xD1D1D4u, w->view().colours().clear);
    EXPECT_TRUE(w->action(CMD_VARIANT0 + 1)->isChecked());
    EXPECT_FALSE(w->action(CMD_VARIANT0)->isChecked());
}

TEST_F(WindowFixture, SiblingsAreFoundBesideTheProgram)
{
    // The real program directory, named without a trailing separator: the help file and the
    // terminal are looked for inside it. The terminal emulator is a recorder of its command.
    const std::string record = dir.path + "/started";
    const std::string emulator = dir.path + "/emulator.sh";
    shell_write_file(emulator, "#!/bin/sh\necho \"$@\" > '" + record + "'\n");
    chmod(emulator.c_str(), 0755);
    setenv("DMS_TERMINAL", emulator.c_str(), 1);
    SimStartup s = startup();
    s.program_dir = DMS_BIN_DIR;
    auto w = std::make_unique<SimWindow>(sim_desc_zolt436d(), s);
    w->show();
    w->menu_command(CMD_HELP);
    EXPECT_NE(-1, w->last_message().indexOf(QString(DMS_BIN_DIR) + "/Zolt436-D.hlp"))
        << w->last_message().toStdString();
    w->menu_command(CMD_TERMINAL);
    EXPECT_TRUE(eventually([&] { return shell_read_file(record).size() > 0; }));
    EXPECT_EQ(std::string(DMS_BIN_DIR) + "/Pixterm Zolt436-D\n", shell_read_file(record));
    // Without a terminal emulator nothing starts (an unseen Pixterm would hold the port), and
    // the message says how to name one.
    unsetenv("DMS_TERMINAL");
    const char* display = std::getenv("DISPLAY");
    const std::string keep = display ? display : "";
    unsetenv("DISPLAY");
    w->menu_command(CMD_TERMINAL);
    if (display)
        setenv("DISPLAY", keep.c_str(), 1);
    EXPECT_NE(-1, w->last_message().indexOf("DMS_TERMINAL")) << w->last_message().toStdString();
}

TEST_F(WindowFixture, ThePopupHoldsTheMainMenus)
{
    auto w = open();
    ASSERT_EQ(4, w->popup()->actions().size());
    EXPECT_EQ(w->menuBar()->actions()[1]->menu(), w->popup()->actions()[1]->menu());
}

TEST_F(WindowFixture, LinkMessagesFromAnotherConnection)
{
    auto w = open();
    ASSERT_TRUE(idle(*w));
    const uint32_t sim = w->endpoint();
    ASSERT_NE(0u, sim);
    // The peer is a second link on the same directory, on its own thread, as another
    // program would be.
    std::atomic<bool> done{false};
    std::vector<uint8_t> reply;
    int32_t key = 0, poll = 0, read_empty = 0;
    std::thread peer([&] {
        LinkPtr other = link_open(dir.path + "/link");
        const uint32_t me =
            link_create(*other, "peer", "peer", [](const LinkMessage&) { return 0; });
        pipe_post_bytes(*other, sim, std::vector<uint8_t>{27, '?'});  // identification reply
        eventually(
            [&] { return pipe_poll_bytes(link_send(*other, sim, PIPE_MSG_POLL, 0, me)) >= 9; });
        reply = pipe_read_output(*other, sim, me, 9);
        read_empty = link_send(*other, sim, PIPE_MSG_READ + 1, 0, 0);  // 2 bytes: 0xFFFF
        poll = link_send(*other, sim, PIPE_MSG_POLL, 0, me);
        key = link_send(*other, sim, PIPE_MSG_READ_KEY, 0, 0);
        done = true;
    });
    ASSERT_TRUE(shell_pump_until([&] { return done.load(); }));
    peer.join();
    ASSERT_EQ(9u, reply.size());  // the identification reply
    EXPECT_NE(std::vector<uint8_t>(9, 0xFF), reply);
    EXPECT_EQ(0xFFFF, read_empty);
    EXPECT_EQ(0, poll);
    EXPECT_EQ(-1, key);
    EXPECT_NE(0u, w->module().client.load());  // the poll registered the asking window
}

TEST_F(WindowFixture, CustomLcdShowsAtOnceAndCancelGivesTheOldValuesBack)
{
    auto w = open();
    w->menu_command(CMD_VARIANT0 + 1);  // FSTN, positive, LED white
    const LcdColours before = w->view().colours();
    auto pick_and_close = [&](bool accept) {
        // Under the dialog's own event loop, as soon as it shows.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&w, &watch, accept] {
            auto* d = w->findChild<QDialog*>("customLcd");
            if (!d || !d->isVisible())
                return;
            watch.stop();
            auto buttons = d->findChildren<QRadioButton*>();
            ASSERT_EQ(11, buttons.size());
            buttons[2]->click();  // STN yellow/green
            accept ? d->accept() : d->reject();
        });
        watch.start();
        w->menu_command(CMD_VARIANT_CUSTOM);
    };
    pick_and_close(false);
    EXPECT_EQ(before.clear, w->view().colours().clear);
    EXPECT_TRUE(w->action(CMD_VARIANT0 + 1)->isChecked());
    EXPECT_EQ(1, w->settings().viewlom);
    pick_and_close(true);
    EXPECT_EQ(lcd_mix(24 + 1, 1).clear, w->view().colours().clear);  // yellow/green, LED white
    EXPECT_TRUE(w->action(CMD_VARIANT_CUSTOM)->isChecked());
}

TEST_F(WindowFixture, CustomLcdCloseBoxKeepsTheValuesChosen)
{
    auto w = open();
    w->menu_command(CMD_VARIANT0 + 1);  // FSTN, positive, LED white
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&w, &watch] {
        auto* d = w->findChild<QDialog*>("customLcd");
        if (!d || !d->isVisible())
            return;
        watch.stop();
        d->findChildren<QRadioButton*>()[2]->click();  // STN yellow/green
        d->close();                                    // the close box
    });
    watch.start();
    w->menu_command(CMD_VARIANT_CUSTOM);
    EXPECT_EQ(lcd_mix(24 + 1, 1).clear, w->view().colours().clear);
    EXPECT_EQ(2, w->settings().vlctyp);
    EXPECT_EQ(3, w->settings().viewlom);
}

// The pointer over the module's front outside the display: the Zolt436-D shows the move
// cursor there (the front moves its window).
TEST_F(WindowFixture, MoveCursorOverTheFront)
{
    auto w = open();
    // The view is the widget under the pointer; its moves go on to the window.
    const QPoint front(3, 3);
    QMouseEvent move(QEvent::MouseMove, front, w->view().mapToGlobal(front), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w->view(), &move);
    EXPECT_EQ(Qt::SizeAllCursor, w->cursor().shape());
}

TEST_F(WindowFixture, BacklightFadesInStepsAndJumpsWithoutFading)
{
    auto w = open();
    ASSERT_TRUE(idle(*w));
    EXPECT_EQ(100, w->shown_brightness());
    // 'YL' 0: the view fades to dark in steps of 2, never going back. The test sees the
    // levels it is given time to see: a loaded machine may run two steps between two looks,
    // so only a fade (many levels on the way) and no rise are checked, not each step.
    const uint8_t dark[] = {27, 'Y', 'L', 0};
    sim_input_write(w->module(), dark);
    std::vector<int> seen{w->shown_brightness()};
    ASSERT_TRUE(shell_pump_until([&] {
        if (w->shown_brightness() != seen.back())
            seen.push_back(w->shown_brightness());
        return seen.back() == 0;
    }));
    EXPECT_GE(seen.size(), 10u);  // a fade, not a jump
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GT(seen[i - 1], seen[i]) << seen[i - 1] << " -> " << seen[i];
        EXPECT_EQ(0, (seen[i - 1] - seen[i]) % 2) << seen[i - 1] << " -> " << seen[i];
    }
    // 'YH' 255: full at once, from one step below.
    const uint8_t full[] = {27, 'Y', 'H', 255};
    sim_input_write(w->module(), full);
    ASSERT_TRUE(shell_pump_until([&] { return w->shown_brightness() != 0; }));
    EXPECT_GE(w->shown_brightness(), 99);
    EXPECT_TRUE(shell_pump_until([&] { return w->shown_brightness() == 100; }));
}

// The stored position is the window frame's, which is what the next start moves to: start
// and close cycles keep the window where it was.
TEST_F(WindowFixture, StoredPositionIsTheFramesAndDoesNotCreep)
{
    {
        auto w = open();
        w->move(100, 120);
        ASSERT_TRUE(shell_pump_until([&] { return w->settings().xpos == 100; }));
        w->close();
    }
    for (int cycle = 0; cycle < 3; ++cycle) {
        auto w = open();
        ASSERT_TRUE(shell_pump_until([&] { return w->isVisible(); }));
        EXPECT_EQ(QPoint(100, 120), w->frameGeometry().topLeft()) << cycle;
        w->close();
        const std::string ini = shell_read_file(dir.path + "/simulator.ini");
        EXPECT_NE(std::string::npos, ini.find("xpos=100")) << ini;
        EXPECT_NE(std::string::npos, ini.find("ypos=120")) << ini;
    }
}

// Switching the outline on and off leaves the module where it is on the screen.
TEST_F(WindowFixture, OutlineKeepsTheBoardInPlace)
{
    auto w = open();
    w->move(200, 150);
    ASSERT_TRUE(shell_pump_until([&] { return w->settings().xpos == 200; }));
    const QPoint board = w->view().mapToGlobal(QPoint(0, 0));
    w->menu_command(CMD_SHOW_WINDOW);
    EXPECT_TRUE(shell_pump_until([&] { return w->view().mapToGlobal(QPoint(0, 0)) == board; }))
        << w->view().mapToGlobal(QPoint(0, 0)).y() << " instead of " << board.y();
    w->menu_command(CMD_SHOW_WINDOW);
    EXPECT_TRUE(shell_pump_until([&] { return w->view().mapToGlobal(QPoint(0, 0)) == board; }))
        << w->view().mapToGlobal(QPoint(0, 0)).y() << " instead of " << board.y();
}
