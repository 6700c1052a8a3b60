// Under a window manager (the xvfb-run test runs these with openbox): the "Characters" overview
// of the font dialog opens in front of every other window, beside the dialog, as a person sees
// it on the screen.
#include "lom_fixture.h"
#include "screen_golden.h"
#include "window_manager.h"

#include "common/qt/font_import_dialog.h"

#include <QPainter>
#include <QScreen>
#include <QtTest/QTest>

#include <filesystem>

#include <gtest/gtest.h>

TEST(LomScreenshot, CharacterOverviewInFrontBesideTheDialog)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    LomFixture fx;  // the application first
    TestWindowManager wm;
    const bool on_x = QGuiApplication::platformName() == "xcb";
    if (on_x && !wm.running())
        GTEST_SKIP() << "no window manager (openbox) to stack the windows";
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    f.showMaximized();  // the editor covers the screen, as it often does
    f.ide_doc_open(fx.dir.write(
        "s/f.lmc", "ZOLT418-C <T>\r\nWINFONT 2 \"DejaVu Sans\",0,0,48-57,20 ; digits\r\n"));
    bool checked = false;
    fx.prompts.dialog_scripts.push_back([&](QDialog& dialog) {
        auto& font = dynamic_cast<FontImportDialog&>(dialog);
        dialog.setModal(true);  // as the editor runs it
        dialog.show();
        FontOverviewWindow* ov = font.overview();
        ASSERT_TRUE(lom_pump_until([&] { return ov->isVisible() && dialog.isVisible(); }));
        const QRect area = dialog.screen()->availableGeometry();
        // On the screen, and beside the dialog where the screen is wide enough for both.
        const bool room =
            dialog.frameGeometry().width() + ov->frameGeometry().width() + 1 <= area.width();
        ASSERT_TRUE(lom_pump_until([&] {
            const bool beside = ov->frameGeometry().left() == dialog.frameGeometry().right() + 2 &&
                                ov->frameGeometry().top() == dialog.frameGeometry().top();
            return area.contains(ov->frameGeometry()) && beside == room;
        }));
        if (on_x) {
            // In front: once the manager has framed both windows (the dialog then places the
            // overview once more), the screen shows the overview's own picture where it
            // stands now (give or take the frame, which Qt may not know yet).
            const bool in_front = lom_pump_until([&] {
                eventually_qt_settle();
                if (ov->frameGeometry() == ov->geometry() ||
                    dialog.frameGeometry() == dialog.geometry())
                    return false;
                const bool beside =
                    ov->frameGeometry().left() == dialog.frameGeometry().right() + 2 &&
                    ov->frameGeometry().top() == dialog.frameGeometry().top();
                if (beside != room)
                    return false;
                const QRect inside(ov->mapToGlobal(QPoint(0, 0)), ov->size());
                return screen_shows_near(ov->grab().toImage(), inside, 40);
            });
            const QRect both = dialog.frameGeometry().united(ov->frameGeometry());
            EXPECT_TRUE(
                screen_keep_and_compare(screen_region(both), "lomeditor-font-overview-in-front"));
            EXPECT_TRUE(in_front);
            // A click into the dialog while it is open (its size box, Apply): the manager
            // raises the modal dialog with the editor it belongs to, then the press reaches the
            // dialog. The overview stays in front of both.
            for (int round = 0; round < 2; ++round) {
                dialog.raise();
                QTest::mouseClick(dialog.windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
                EXPECT_TRUE(lom_pump_until([&] {
                    eventually_qt_settle();
                    const QRect inside(ov->mapToGlobal(QPoint(0, 0)), ov->size());
                    return screen_shows_near(ov->grab().toImage(), inside, 40);
                })) << round;
            }
        }
        checked = true;
    });
    EXPECT_TRUE(fx.double_click(1, 13));
    EXPECT_TRUE(checked);
}
