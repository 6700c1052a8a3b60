// A text caret left alone stops blinking (nothing is drawn any more) and blinks again at the
// next key.
#include "common/qt/caret_rest.h"
#include "common_qt_test_app.h"
#include "eventually_qt.h"
#include "paint_count.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs the event loop for `ticks` turns of a timer as fast as the caret's blink.
void run_blink_periods(int ticks, int blink_ms)
{
    int seen = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++seen; });
    t.start(blink_ms / 2);
    ASSERT_TRUE(eventually_qt([&] { return seen >= ticks; }));
}

}  // namespace

TEST(CaretRest, ALeftAloneCaretStopsBlinkingAndAKeyWakesIt)
{
    common_qt_test_app();
    const int platform_blink = QApplication::cursorFlashTime();
    constexpr int BLINK = 40;  // the caret flips every 20 ms
    QApplication::setCursorFlashTime(BLINK);
    {
        QPlainTextEdit edit("MAKRO 0");
        PaintCount count(edit.viewport());
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        ASSERT_TRUE(eventually_qt([&] { return edit.hasFocus(); }));

        CaretRest rest;
        EXPECT_TRUE(eventually_qt([&] { return count.paints >= 4; })) << "the caret blinks";
        EXPECT_FALSE(rest.resting());
        rest.timer().start(50);  // left alone from now on
        ASSERT_TRUE(eventually_qt([&] { return rest.resting(); }));
        EXPECT_EQ(QApplication::cursorFlashTime(), 0);
        eventually_qt_settle();  // the caret shown once more, for good
        count.paints = 0;
        run_blink_periods(20, BLINK);
        EXPECT_EQ(count.paints, 0) << "a resting caret draws nothing";

        // A key sets it blinking at its own rate again, until the next rest.
        rest.timer().setInterval(CARET_REST_MS);
        QTest::keyClick(&edit, Qt::Key_End);
        EXPECT_FALSE(rest.resting());
        EXPECT_EQ(QApplication::cursorFlashTime(), BLINK);
        count.paints = 0;
        EXPECT_TRUE(eventually_qt([&] { return count.paints >= 4; })) << "blinking again";
        EXPECT_FALSE(rest.resting());
        rest.timer().start(1);
        ASSERT_TRUE(eventually_qt([&] { return rest.resting(); }));
    }
    // Gone while resting: the blink rate is back as it was.
    EXPECT_EQ(QApplication::cursorFlashTime(), BLINK);
    QApplication::setCursorFlashTime(platform_blink);
}
