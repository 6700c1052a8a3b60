// The dialog started low on the screen, as the macro editor starts it, framed by a window
// manager (the xvfb-run test runs these with openbox on a 1600 x 1200 screen): the whole
// window, frame included, stays on the screen, whether the manager frames it at once or only
// after the dialog has stopped looking for its frame (a manager that takes it on late).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <memory>

#include "gauge_fixture.h"
#include "window_manager.h"

TEST(GaugeFramed, StartedNearTheBottomTheWholeFrameStaysOnTheScreen)
{
    for (const bool manager_first : {true, false}) {
        SCOPED_TRACE(manager_first ? "manager first" : "manager later");
        GaugeFixture fx;  // the application first
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "frames are seen only under a window manager on an X server";
        std::unique_ptr<TestWindowManager> wm;
        if (manager_first) {
            wm = std::make_unique<TestWindowManager>();
            if (!wm->running())
                GTEST_SKIP() << "no window manager (openbox) to frame the windows";
        }
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The macro editor's client origin low on the screen: the dialog would run past the
        // bottom edge where it was asked to stand.
        fx.start({fx.file("g.I16"), std::to_string(area.left() + 40),
                  std::to_string(area.bottom() - 40)});
        if (!manager_first) {
            ASSERT_TRUE(eventually_qt([&] { return !fx.dialog->waiting_for_frame(); }));
            ASSERT_EQ(fx.dialog->frameGeometry(), fx.dialog->geometry());  // not framed yet
            wm = std::make_unique<TestWindowManager>();
            if (!wm->running())
                GTEST_SKIP() << "no window manager (openbox) to frame the windows";
        }
        const auto framed_inside = [&] {
            const QRect frame = fx.dialog->frameGeometry();
            return frame != fx.dialog->geometry() && area.contains(frame);
        };
        EXPECT_TRUE(eventually_qt(framed_inside))
            << fx.dialog->frameGeometry().y() << " + " << fx.dialog->frameGeometry().height()
            << " on " << area.height();
    }
}
