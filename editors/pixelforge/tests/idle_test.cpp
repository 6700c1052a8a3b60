// PixelForge left alone: the canvas's 100 ms timer keeps the position text right from the
// pointer's own events and draws nothing while nothing changes; under a real X server its ticks
// ask the server nothing. The Multi Bitmap dialog's delay field keeps the keyboard once it has
// it, whichever comes first, the dialog's activation or the field's focus.
#include "pf_fixture.h"
#include "paint_count.h"

#include "common/qt/status_parts.h"
#include "pf_canvas.h"
#include "pf_focus.h"
#include "pf_multi.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

namespace {

// A font text of the codes 65, 66, 67 and 124.
std::string font_text(const PfFixture& fx)
{
    return fx.dir.write("f.fxt", "65\n#.\n.#\n66\n##\n..\n67\n.#\n#.\n124\n.#\n.#\n");
}

}  // namespace

TEST(PfIdle, CanvasTicksFollowThePointerAndDrawNothingWhileNothingChanges)
{
    PfFixture fx;
    PfMainWindow& w = fx.start({fx.mono_file("s.bmp", std::vector<std::string>(8, "........"))});
    PfCanvas* c = w.canvas();
    const int z = w.state().zoom;
    ASSERT_GT(z, 2);
    ASSERT_LT(8 * z + 2, c->width()) << "room right of the picture";
    // Over the picture the position stays shown; off it (beyond its right edge, or out of
    // the canvas) a tick clears it.
    QTest::mouseMove(c, QPoint(3 * z + 1, z + 1));
    EXPECT_EQ(w.status()->text(0), "PosXY: 3,1  (right-click to pickup color)");
    c->tick();
    EXPECT_EQ(w.status()->text(0), "PosXY: 3,1  (right-click to pickup color)");
    QTest::mouseMove(c, QPoint(8 * z + 2, z + 1));
    c->tick();
    EXPECT_EQ(w.status()->text(0), "");
    QTest::mouseMove(c, QPoint(3 * z + 1, z + 1));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(c, &leave);
    c->tick();
    EXPECT_EQ(w.status()->text(0), "");

    // Left alone, off the picture and on it: ticks draw nothing.
    PaintCount canvas(c), status(w.status()->findChild<QLabel*>("part0"));
    const auto ticks_draw_nothing = [&] {
        eventually_qt_settle();
        canvas.paints = status.paints = 0;
        for (int tick = 0; tick < 20; ++tick) {
            c->tick();
            eventually_qt_settle();
        }
        return canvas.paints == 0 && status.paints == 0;
    };
    EXPECT_TRUE(ticks_draw_nothing());
    QTest::mouseMove(c, QPoint(z + 1, 1));
    EXPECT_TRUE(ticks_draw_nothing());
}

TEST(PfIdle, TheDelayFieldKeepsTheKeyboardWhicheverComesFirst)
{
    PfFixture fx;
    PfMainWindow& w = fx.start({font_text(fx)});
    PfMultiDialog* d = w.multi();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(eventually_qt([&] { return d->isVisible(); }));
    // A font text holds no delays, also after stepping away and back.
    EXPECT_EQ(w.state().pictures.delay[65], 0);
    w.key_step(true);
    w.key_step(false);
    EXPECT_EQ(d->delay_edit()->text(), "0");
    // The dialog activated by a click on its caption gives the keyboard back.
    d->activateWindow();
    ASSERT_TRUE(eventually_qt([&] { return d->isActiveWindow(); }));
    EXPECT_TRUE(d->focus().timer().isActive());
    d->focus().tick();
    EXPECT_FALSE(d->focus().timer().isActive());
    ASSERT_TRUE(eventually_qt([&] { return w.isActiveWindow(); }));

    // A click into the delay field: the field's focus first, the dialog's activation after
    // it (as the X server can report them), then the focus return's tick.
    d->activateWindow();
    ASSERT_TRUE(eventually_qt([&] { return d->isActiveWindow(); }));
    QTest::mouseClick(d->delay_edit(), Qt::LeftButton);
    ASSERT_TRUE(d->delay_edit()->hasFocus());
    EXPECT_FALSE(d->focus().timer().isActive());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(d, &activate);
    d->focus().tick();
    eventually_qt_settle();
    EXPECT_TRUE(d->isActiveWindow());
    EXPECT_TRUE(d->delay_edit()->hasFocus());
    d->delay_edit()->selectAll();
    QTest::keyClicks(d->delay_edit(), "12");
    EXPECT_EQ(w.state().pictures.delay[65], 12);
    EXPECT_EQ(d->play_button()->text(), "Play");

    // Another control of the dialog takes the focus: the keyboard goes back.
    d->play_button()->setFocus();
    EXPECT_TRUE(d->focus().timer().isActive());
    d->focus().tick();
    ASSERT_TRUE(eventually_qt([&] { return w.isActiveWindow(); }));
    w.key_step(true);
    w.key_step(false);
    EXPECT_EQ(d->delay_edit()->text(), "12");
}

// Under the X server: ticks of the canvas's timer send the server no request at all (no
// pointer query, no drawing), counted by the connection's request numbers.
TEST(PfUnderX, CanvasTicksSendTheXServerNothing)
{
    PfFixture fx;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != "xcb" || !x11 || !x11->connection())
        GTEST_SKIP() << "not on an X server";
    xcb_connection_t* conn = x11->connection();
    PfMainWindow& w = fx.start({fx.mono_file("s.bmp", {"........", "........"})});
    int ticks = 0;
    QObject::connect(&w.canvas()->timer(), &QTimer::timeout, [&] { ++ticks; });
    // Settled first: the window's first paints and the focus changes are done.
    ASSERT_TRUE(eventually_qt([&] { return ticks >= 5; }));
    eventually_qt_settle();
    const unsigned before = xcb_no_operation(conn).sequence;
    xcb_flush(conn);
    const int start = ticks;
    ASSERT_TRUE(eventually_qt([&] { return ticks >= start + 10; }));
    const unsigned after = xcb_no_operation(conn).sequence;
    xcb_flush(conn);
    EXPECT_EQ(after - before - 1, 0u) << "requests during 10 ticks";
}
