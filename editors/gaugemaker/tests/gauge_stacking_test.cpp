// Under a window manager (the xvfb-run test runs these with openbox): where the screen has no
// room beside the designer's dialog, the preview stands against the screen's edge over the
// dialog and stays in front of it when the dialog comes forward, so the whole picture shows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "gauge_fixture.h"
#include "gauge_preview.h"
#include "window_manager.h"

TEST(GaugeScreenshot, PreviewWholeAndInFrontWhereTheScreenIsNarrow)
{
    GaugeFixture fx;  // the application first
    TestWindowManager wm;
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "stacking is seen only under a window manager on an X server";
    if (!wm.running())
        GTEST_SKIP() << "no window manager (openbox) to stack the windows";
    // The dialog where neither side of it leaves room for the preview.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    fx.start({fx.file("gauge.I16"), std::to_string(area.width() / 2 - 430), "0"});
    GaugePreview* p = fx.dialog->preview();
    ASSERT_TRUE(eventually_qt([&] { return fx.dialog->isVisible() && p && p->isVisible(); }));
    fx.dialog->raise();
    fx.dialog->activateWindow();
    ASSERT_TRUE(eventually_qt([&] { return fx.dialog->isActiveWindow(); }));
    // Once the manager has framed it, the whole window is on the screen.
    EXPECT_TRUE(eventually_qt([&] { return area.contains(p->frameGeometry()); }));
    EXPECT_TRUE(eventually_qt([&] {
        eventually_qt_settle();
        return screen_shows_near(p->grab().toImage(),
                                 QRect(p->mapToGlobal(QPoint(0, 0)), p->size()), 40);
    }));
}

TEST(GaugeScreenshot, PreviewBesideTheDialogStaysInFrontWhenTheDialogComesForward)
{
    GaugeFixture fx;  // the application first
    TestWindowManager wm;
    if (QGuiApplication::platformName() != "xcb" || !wm.running())
        GTEST_SKIP() << "no window manager (openbox) under an X server to stack the windows";
    fx.start({fx.file("gauge.I16"), "0", "0"});
    GaugePreview* p = fx.dialog->preview();
    auto seen_beside = [&] {
        eventually_qt_settle();
        return p->isVisible() && p->frameGeometry() != p->geometry() &&
               p->frameGeometry().left() > fx.dialog->frameGeometry().right() &&
               screen_shows_near(p->grab().toImage(),
                                 QRect(p->mapToGlobal(QPoint(0, 0)), p->size()), 40);
    };
    // Beside the dialog's frame, whole.
    EXPECT_TRUE(eventually_qt(seen_beside));
    // The dialog brought forward (a click into its fields): the preview stays in front.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(window_brought_forward(*fx.dialog));
        EXPECT_TRUE(eventually_qt(seen_beside)) << round;
    }
}
