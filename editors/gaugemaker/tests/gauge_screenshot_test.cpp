// What a person sees: the main dialog, and the preview cut to the gauge's outline while it
// animates. The pictures are kept as artefacts (build/artefacts/screenshots); under a real X
// server (the xvfb-run test "gaugemaker_screenshots_xvfb") they are compared with the goldens
// in tests/golden.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include "eventually_qt.h"
#include "gauge_fixture.h"
#include "gauge_preview.h"
#include "screen_golden.h"

namespace {

bool under_x()
{
    return QGuiApplication::platformName() == "xcb";
}

void keep_screenshot(const QImage& shot, const QString& name)
{
    EXPECT_TRUE(screen_keep_and_compare(shot, name));
}

// The screen shows the picture wherever the outline lets it through.
bool shows_inside(const QImage& screen, const QImage& picture, const QRegion& outline)
{
    if (screen.size() != picture.size())
        return false;
    for (const QRect& r : outline)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (screen.pixel(x, y) != picture.pixel(x, y))
                    return false;
    return true;
}

}  // namespace

TEST(GaugeScreenshot, MainDialog)
{
    GaugeFixture fx;
    fx.start({fx.file("gauge.I16"), "0", "0"});
    ASSERT_TRUE(eventually_qt([&] { return fx.dialog->isVisible(); }));
    keep_screenshot(fx.dialog->grab().toImage(), "gaugemaker-main-dialog");
}

TEST(GaugeScreenshot, ShapedPreview)
{
    GaugeFixture fx;
    fx.start();
    InsDesigner& d = fx.dialog->designer();
    d.model.settings.transparent = rgb_colorref(255, 255, 255) | INS_TRANSPARENT_USED;
    d.model.settings.circle_size = {120, 0, 0};
    d.model.settings.circle_colour[INS_CIRCLE_REAR] = rgb_colorref(255, 255, 180) | INS_PIE;
    ASSERT_TRUE(ins_apply_changes(d, 1, false));
    GaugePreview* p = fx.dialog->preview();
    p->picture_changed();
    // The main dialog's activation (which ends an animation) comes first.
    ASSERT_TRUE(eventually_qt([&] { return fx.dialog->isActiveWindow() && p->isVisible(); }));
    ASSERT_TRUE(p->start_animation());
    for (int i = 0; i < 30; ++i)
        p->step();
    EXPECT_EQ(d.shown_frame, 31);
    d.saving = true;  // holds the animation on this frame while the screen is read
    // What the screen shows of the window: its picture inside its outline, the desktop
    // elsewhere. Under X the screen itself is read; offscreen it is put together (grey
    // desktop).
    const QImage picture = p->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage shot;
    if (under_x()) {
        // Once the server shows the frame inside the outline.
        const QPoint at = p->mapToGlobal(QPoint(0, 0));
        ASSERT_TRUE(eventually_qt([&] {
            shot = p->screen()
                       ->grabWindow(0, at.x(), at.y(), p->width(), p->height())
                       .toImage()
                       .convertToFormat(QImage::Format_RGB32);
            return shows_inside(shot, picture, p->mask());
        }));
        ASSERT_TRUE(p->animating());
    } else {
        shot = QImage(p->size(), QImage::Format_RGB32);
        shot.fill(QColor(128, 128, 128));
        QPainter painter(&shot);
        painter.setClipRegion(p->mask());
        painter.drawImage(0, 0, picture);
    }
    EXPECT_EQ(d.shown_frame, 31);
    d.saving = false;
    keep_screenshot(shot, "gaugemaker-shaped-preview");
}
