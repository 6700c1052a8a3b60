// Pixterm's hardcopy window: the read-out writes the picture so far for the window helper,
// which shows the rows received so far and then the finished picture with the ready
// message; without a display nothing is started and the saved file is the same.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

#include <atomic>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_follow.h"
#include "hc_module.h"
#include "hc_replies.h"
#include "imaging/codecs/bmp.h"
#include "platform/file_io.h"
#include "pixterm/term_hardcopy.h"
#include "screen_golden.h"
#include "seriallink/com_link.h"
#include "support/pty_module.h"
#include "window_manager.h"

using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Pixterm on COM3 with a Zolt436-D module that sends the first half of its screen, then
// the rest once `rest` is set.
struct PixtermRig {
    PtyPair pty;
    PtyTempDir dir;
    Term t;
    std::string out;
    std::vector<std::vector<std::string>> launched;
    std::atomic<bool> rest{false};
    HcPlan plan;

    PixtermRig()
    {
        t.capture = &out;
        t.pc = link_on_pty(TERM_LINK, pty, dir);
        t.pc.handshake = 0;
        t.tl.port = 3;
        t.tl.baud = 115200;
        t.tl.hardcopy_base = dir / "Hardcopy";
        t.hardcopy_window = std::string(DMS_BIN_DIR) + "/../libexec/hcwindow";
        t.launch = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return ProcStart{};  // pid -1: nothing to end
        };
        EXPECT_TRUE(com_open(t.pc, 3, 115200));
        hc_plan(module_table_full()[MODULE_ZOLT436_D], HC_PLAN_CONSOLE, plan);
    }
    ~PixtermRig() { com_close(t.pc); }

    void module(ModuleSide& s)
    {
        const Bytes reply = hc_test_reply(plan.cfg, MODULE_ZOLT436_D, 0);
        const size_t half = plan.cfg.header_len + plan.cfg.expected / 2;
        if (!hc_module_take_request(s, MODULE_ZOLT436_D, plan))
            return;
        s.write(Bytes(reply.begin(), reply.begin() + long(half)));
        eventually([&] { return rest.load() || s.stopped(); });
        s.write(Bytes(reply.begin() + long(half), reply.end()));
    }
};

TEST(PixtermWindow, ShowsTheRowsAsTheyArriveThenTheSavedPicture)
{
    hc_test_app();
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    PixtermRig rig;
    FakeModule module(rig.pty, [&](ModuleSide& s) { rig.module(s); });
    std::atomic<int> result{-1};
    std::thread pixterm([&] { result = term_hardcopy(rig.t); });
    ASSERT_TRUE(eventually_qt([&] { return !rig.launched.empty() || result != -1; }));
    ASSERT_EQ(rig.launched.size(), 1u);
    const std::vector<std::string> argv = rig.launched[0];
    ASSERT_EQ(argv.size(), 4u);
    HcFollowWindow w(QString::fromStdString(argv[1]));
    QString message;
    w.show_ready = [&](const QString& text) { message = text; };
    w.show();
    // The first half of the rows: the top half drawn, the bottom half still blank.
    ASSERT_TRUE(eventually_qt([&] {
        w.check();
        const QImage& img = w.image();
        return !img.isNull() && img.pixel(0, 63) == qRgb(0, 0, 0) &&
               img.pixel(img.width() - 1, 63) == qRgb(0, 0, 0);
    }));
    eventually_qt_settle();
    EXPECT_EQ(w.image().pixel(0, 127), qRgb(255, 255, 255));
    EXPECT_TRUE(screen_keep_and_compare(w.grab().toImage(), "pixterm_hardcopy_rows"));
    rig.rest = true;
    ASSERT_TRUE(eventually_qt([&] { return result != -1 && w.ready_shown(); }));
    pixterm.join();
    EXPECT_EQ(result, 1) << rig.out;
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_THAT(message.toStdString(), HasSubstr("Hardcopy.bmp"));
    DibImage saved;
    ASSERT_TRUE(bmp_read(saved, rig.dir / "Hardcopy.bmp"));
    EXPECT_TRUE(w.image() == hc_qimage(saved)) << "the window's picture is not the saved one";
}

// A read-out that ended before the window's first look: the window is on the screen when
// the ready message comes, and closes after it.
TEST(PixtermWindow, ReadyBeforeTheFirstLookComesFromAShownWindowThatThenCloses)
{
    hc_test_app();
    PtyTempDir dir;
    DibImage pic;
    ASSERT_TRUE(dib_alloc(pic, 24, 16, 1, 2));
    ASSERT_TRUE(bmp_write(pic, dir / HC_FOLLOW_PICTURE));
    const std::string text = "The hardcopy is saved as file:\n 'x.bmp'";
    ASSERT_TRUE(file_write_replace(dir / HC_FOLLOW_READY,
                                   {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
    HcFollowWindow w(QString::fromStdString(dir.path()));
    bool shown_then = false;
    w.show_ready = [&](const QString&) { shown_then = w.isVisible(); };
    bool closed = false;
    w.on_closed = [&] { closed = true; };
    ASSERT_TRUE(w.open());
    ASSERT_TRUE(eventually_qt([&] { return w.ready_shown() && closed; }));
    EXPECT_TRUE(shown_then);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(std::filesystem::exists(dir / HC_FOLLOW_READY));

    // No picture: nothing is shown.
    HcFollowWindow none(QString::fromStdString(dir / "missing"));
    EXPECT_FALSE(none.open());
    EXPECT_FALSE(none.isVisible());
}

// The ready message stands beside the window, not over it, so that the picture is seen whole
// before OK closes both: below the window, or above it where the screen has no room below.
// Under a window manager the frames it puts round both are kept apart too.
TEST(PixtermWindow, ReadyMessageLeavesThePictureInSight)
{
    hc_test_app();
    TestWindowManager manager;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint at;  // the window's frame corner
        bool below;
    };
    for (const Case& c : {Case{area.topLeft() + QPoint(20, 40), true},
                          Case{QPoint(area.x() + 20, area.bottom() - 200), false}}) {
        PtyTempDir dir;
        DibImage pic;
        ASSERT_TRUE(dib_alloc(pic, 240, 128, 1, 2));
        dib_set_palette_entry(pic, 0, BgrTriple{255, 255, 255});
        dib_set_palette_entry(pic, 1, BgrTriple{0, 0, 0});
        std::memset(pic.bits(), 0x55, size_t(pic.stride) * 128);  // stripes
        ASSERT_TRUE(bmp_write(pic, dir / HC_FOLLOW_PICTURE));
        const std::string text = "The hardcopy is put into Clipboard and saved as file:\n 'x.bmp'";
        ASSERT_TRUE(file_write_replace(
            dir / HC_FOLLOW_READY, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}));
        HcFollowWindow w(QString::fromStdString(dir.path()));
        ASSERT_TRUE(w.open([&](QSize) { return c.at; }));
        QMessageBox* box = nullptr;
        // Shown, and framed where a manager frames windows.
        ASSERT_TRUE(eventually_qt([&] {
            box = w.findChild<QMessageBox*>();
            return box && box->isVisible() &&
                   (!manager.running() ||
                    (box->frameGeometry() != box->geometry() && w.frameGeometry() != w.geometry()));
        }));
        eventually_qt_settle();
        const QRect window = w.frameGeometry(), message = box->frameGeometry();
        EXPECT_FALSE(message.intersects(window))
            << "message " << message.x() << "," << message.y() << " " << message.width() << "x"
            << message.height() << " over the window at " << window.y();
        EXPECT_EQ(message.top() > window.bottom(), c.below) << message.y();
        EXPECT_TRUE(area.contains(message)) << message.y();
        if (manager.running()) {
            const QPoint inside = w.mapToGlobal(QPoint(0, 0));
            EXPECT_TRUE(screen_shows_near(w.image(), QRect(inside, w.size()), 2));
        }
        w.end();
    }
}

TEST(PixtermWindow, WithoutADisplayNothingOpensAndTheFileIsTheSame)
{
    PixtermRig rig;
    rig.rest = true;
    const char* display = std::getenv("DISPLAY");
    const std::string keep = display ? display : "";
    unsetenv("DISPLAY");
    FakeModule module(rig.pty, [&](ModuleSide& s) { rig.module(s); });
    EXPECT_EQ(term_hardcopy(rig.t), 1) << rig.out;
    if (display)
        setenv("DISPLAY", keep.c_str(), 1);
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_THAT(rig.launched, IsEmpty());
    std::vector<uint8_t> got;
    ASSERT_TRUE(file_read_all(rig.dir / "Hardcopy.bmp", got, 1 << 20));
    EXPECT_EQ(hc_test_golden({golden_shared_dir("hardcopy")}, "Zolt436-D.bmp", got), "");
}

}  // namespace
