// Stored window places brought onto the screen by the windows' real sizes: on an offscreen
// platform of two screens side by side (1024 x 768 and, right of it, 800 x 600), whose
// windows have frames 2 pixels wide; and under a real X server (the xvfb test), framed by a
// window manager some time after they show.
#include "platform/qt/screen_place.h"

#include "eventually_qt.h"
#include "window_manager.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>

namespace {

const QRect FIRST(0, 0, 1024, 768), SECOND(1024, 0, 800, 600);

QApplication& app()
{
    static int argc = 1;
    static char name[] = "platform_qt_screen_place_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        char path[] = "/tmp/dms-screens-XXXXXX";
        const int fd = mkstemp(path);
        const std::string screens =
            R"({"screens": [{"name": "first", "x": 0, "y": 0, "width": 1024, "height": 768},)"
            R"( {"name": "second", "x": 1024, "y": 0, "width": 800, "height": 600}]})";
        if (fd < 0 || write(fd, screens.data(), screens.size()) != ssize_t(screens.size()))
            std::abort();
        close(fd);
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen")
            qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + path);
        auto* a = new QApplication(argc, argv);
        std::remove(path);
        return a;
    }();
    return *instance;
}

bool on_two_screens()
{
    app();
    return QGuiApplication::platformName() == "offscreen" && QGuiApplication::screens().size() == 2;
}

std::string text_of(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// A dialog whose layout makes it 300 x 200 inside, far from Qt's default size before it shows.
struct Panel : QDialog {
    Panel()
    {
        auto* box = new QLabel("panel", this);
        box->setFixedSize(300, 200);
        (new QVBoxLayout(this))->addWidget(box);
        layout()->setContentsMargins(0, 0, 0, 0);
    }
};

TEST(ScreenPlace, AWindowOfItsOwnSizeGoesWhollyOntoTheScreenItsPlaceIsOn)
{
    if (!on_two_screens())
        GTEST_SKIP() << "the offscreen platform's two screens";
    struct Case {
        int64_t x, y;
        QRect area;  // where the frame goes
        QPoint at;   // the frame's corner; (-1, -1): against the area's bottom right
    };
    const Case cases[] = {
        {100, 60, FIRST, {100, 60}},     // on the screen: as it was
        {5000, 5000, SECOND, {-1, -1}},  // beyond the second screen
        {INT64_MAX, INT64_MAX, SECOND, {-1, -1}},
        {-5000, -5000, FIRST, {0, 0}},
        {1100, 80, SECOND, {1100, 80}},  // on the second screen: stays there
        {1700, 500, SECOND, {-1, -1}},   // partly off the second screen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Panel w;
        screen_place_corner(&w, c.x, c.y);
        w.show();
        const auto placed = [&] {
            const QRect f = w.frameGeometry();
            const QPoint want =
                c.at.x() >= 0 ? c.at : c.area.bottomRight() - QPoint(f.width() - 1, f.height() - 1);
            return f.topLeft() == want && c.area.contains(f) && w.size() == QSize(300, 200);
        };
        EXPECT_TRUE(eventually_qt(placed)) << text_of(w.frameGeometry());
    }
}

TEST(ScreenPlace, AStoredSizeIsAtLeastTheWindowsLeastAndNoLargerThanTheScreen)
{
    if (!on_two_screens())
        GTEST_SKIP() << "the offscreen platform's two screens";
    struct Case {
        WindowRect stored;  // the inside's
        StoredCorner corner;
        QRect area;  // the screen that holds the most of it, or the nearest one
    };
    const Case cases[] = {
        {{5000, 5000, 1, 1}, StoredCorner::INSIDE, SECOND},
        {{32767, 32767, 32767, 32767}, StoredCorner::INSIDE, SECOND},
        {{-32768, 700, 1, 1}, StoredCorner::FRAME, FIRST},
        {{1000, 50, 32767, 400}, StoredCorner::FRAME, SECOND},
        {{500, 100, 700, 200}, StoredCorner::FRAME, FIRST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.x) + "," + std::to_string(c.stored.y) + " " +
                     std::to_string(c.stored.width) + "x" + std::to_string(c.stored.height));
        // Its least size is its layout's: the menu, the status bar and what lies between.
        QMainWindow w;
        w.menuBar()->addMenu("&File");
        w.statusBar()->showMessage("Ready");
        auto* middle = new QLabel("middle");
        middle->setMinimumSize(400, 300);
        w.setCentralWidget(middle);
        screen_place_window(&w, c.stored, c.corner);
        w.show();
        const auto placed = [&] {
            const QSize least = w.minimumSizeHint();
            return c.area.contains(w.frameGeometry()) && w.width() >= least.width() &&
                   w.height() >= least.height() && w.height() > 300;
        };
        EXPECT_TRUE(eventually_qt(placed)) << text_of(w.frameGeometry());
    }
}

TEST(ScreenPlace, TheUsersMovesAreLeftAlone)
{
    if (!on_two_screens())
        GTEST_SKIP() << "the offscreen platform's two screens";
    Panel w;
    screen_place_corner(&w, 100, 100);
    w.show();
    ASSERT_TRUE(eventually_qt([&] {
        return w.frameGeometry().topLeft() == QPoint(100, 100) && !screen_place_keep(&w)->waiting();
    }));
    w.move(-40, 700);  // partly off the screen, as a user may put it
    eventually_qt_settle();
    EXPECT_FALSE(FIRST.contains(w.frameGeometry())) << text_of(w.frameGeometry());
    EXPECT_LE(w.frameGeometry().x(), 0);
    // Shown again, it comes back onto the screen.
    w.hide();
    w.show();
    EXPECT_TRUE(eventually_qt([&] { return FIRST.contains(w.frameGeometry()); }))
        << text_of(w.frameGeometry());
}

// Placed before the window manager framed them, against the screen's bottom right corner:
// once framed, the whole frame is on the screen, the window at its own size (or, where it may
// be resized, at least its least).
TEST(ScreenPlaceFramed, WindowsPlacedAgainstTheScreensCornerAreWhollyOnItOnceFramed)
{
    app();
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "frames are seen only under a window manager on an X server";
    TestWindowManager wm;
    if (!wm.running())
        GTEST_SKIP() << "no window manager (openbox) to frame the windows";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Panel panel;
    screen_place_corner(&panel, 5000, 5000);
    QMainWindow main;
    main.menuBar()->addMenu("&File");
    auto* middle = new QLabel("middle");
    middle->setMinimumSize(400, 300);
    main.setCentralWidget(middle);
    screen_place_window(&main, {32767, 32767, 1, 1}, StoredCorner::INSIDE);
    for (QWidget* w : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(&main)}) {
        w->show();
        EXPECT_TRUE(eventually_qt([&] {
            const QRect frame = w->frameGeometry();
            return frame != w->geometry() && area.contains(frame) &&
                   w->width() >= w->minimumSizeHint().width() &&
                   w->height() >= w->minimumSizeHint().height();
        })) << text_of(w->frameGeometry())
            << " on " << text_of(area);
    }
    EXPECT_EQ(panel.size(), QSize(300, 200));
}

}  // namespace
