// The canvas and the colour and list windows offscreen, driven by mouse and keys.
#include "pf_fixture.h"

#include "common/qt/status_parts.h"
#include "pf_canvas.h"
#include "pf_colours.h"
#include "pf_multi.h"

#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The canvas position at the middle of picture pixel (x, y).
QPoint at(const PfMainWindow& w, int x, int y)
{
    PfMainWindow& m = const_cast<PfMainWindow&>(w);
    const int z = m.state().zoom;
    return {x * z + z / 2, y * z + z / 2};
}

std::string row(const PfMainWindow& w, int y)
{
    const Raster& r = const_cast<PfMainWindow&>(w).state().work_bitmap;
    std::string s;
    for (int x = 0; x < r.width; ++x)
        s += r.at(x, y) == 0 ? '#' : '.';
    return s;
}

}  // namespace

TEST(PfCanvasMouse, StrokesBecomeUndoStatesAndARightPressAbandonsOne)
{
    PfFixture fx;
    PfMainWindow& w = fx.start({fx.mono_file("s.bmp", {"............", "............"})});
    ASSERT_GT(w.state().zoom, 2);
    PfCanvas* c = w.canvas();
    // Dots in inverse colour: drawn black on white, the fast move leaves no gap.
    QTest::mousePress(c, Qt::LeftButton, {}, at(w, 1, 0));
    QTest::mouseMove(c, at(w, 8, 0));
    EXPECT_TRUE(w.status()->text(0).startsWith("draw dots at 8,0"));
    QTest::mouseRelease(c, Qt::LeftButton, {}, at(w, 8, 0));
    EXPECT_EQ(row(w, 0), ".########...");
    EXPECT_EQ(w.state().undo_index, 1);
    EXPECT_EQ(w.windowTitle(), "PixelForge - s.bmp *");
    // A line stroke abandoned with the right button.
    w.command(342);
    QTest::mousePress(c, Qt::LeftButton, {}, at(w, 0, 1));
    QTest::mouseMove(c, at(w, 11, 1));
    EXPECT_EQ(row(w, 1), "############");
    QTest::mousePress(c, Qt::RightButton, {}, at(w, 11, 1));
    QTest::mouseRelease(c, Qt::LeftButton, {}, at(w, 11, 1));
    EXPECT_EQ(row(w, 1), "............");
    EXPECT_EQ(w.state().undo_index, 1);
    // A right click without a stroke picks: black selects the black colour command.
    QTest::mouseClick(c, Qt::RightButton, {}, at(w, 2, 0));
    EXPECT_TRUE(w.action(321)->isChecked());
    EXPECT_EQ(w.state().colour_mode, COLOUR_BLACK);
    // Ctrl+Z goes back to the picture as opened.
    w.command(210);
    EXPECT_EQ(row(w, 0), "............");
    // Off the picture the timer clears the position text.
    w.status_text(0, "draw dots at 8,0");
    QTest::mouseMove(c, QPoint(c->width() - 2, c->height() - 2));
    w.canvas()->tick();
    EXPECT_EQ(w.status()->text(0), "");
}

TEST(PfColourWindows, PaletteGridAndTheTransparentEntry)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    fx.dialogs.new_answers = {{8, 8, 4}};
    w.command(110);
    auto* pal = dynamic_cast<PfPaletteWindow*>(w.colour_window());
    ASSERT_NE(pal, nullptr);
    EXPECT_EQ(pal->size(), QSize(193, 49));  // 8 x 2 cells of 24 pixels
    QTest::mouseClick(pal, Qt::RightButton, {}, QPoint(24 * 3 + 5, 5));
    EXPECT_EQ(w.state().transparent_index, 3);
    EXPECT_TRUE(bme_transparent(w.state()));
    QTest::mouseClick(pal, Qt::RightButton, {}, QPoint(24 * 3 + 5, 5));
    EXPECT_EQ(w.state().transparent_index, -1);
    // The close box does nothing; a monochrome picture closes the window.
    ASSERT_TRUE(eventually_qt([&] { return pal->isVisible(); }));
    pal->close();
    EXPECT_TRUE(pal->isVisible());
    fx.dialogs.new_answers = {{8, 8, 1}};
    w.command(110);
    EXPECT_EQ(w.colour_window(), nullptr);
}

TEST(PfColourWindows, PickerNumbersWrapAndModifiersAreIgnored)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    fx.dialogs.new_answers = {{8, 8, 24}};
    w.command(110);
    auto* picker = dynamic_cast<PfPickerWindow*>(w.colour_window());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->size(), QSize(298, 272));
    picker->field(1)->selectAll();
    QTest::keyClicks(picker->field(1), "300");
    EXPECT_EQ(w.state().draw_colour, rgb_colorref(0, 44, 0));
    QTest::mouseClick(picker, Qt::LeftButton, Qt::ShiftModifier, QPoint(150, 20));
    EXPECT_EQ(w.state().draw_colour, rgb_colorref(0, 44, 0));
    QTest::mouseClick(picker, Qt::LeftButton, {}, QPoint(150, 20));
    EXPECT_EQ(w.state().draw_colour, rgb_colorref(255, 0, 0));
    EXPECT_EQ(picker->field(0)->text(), "255");
    // Pressed in the shade strip and dragged away, the pointer is held at the strip's edge.
    QTest::mousePress(picker, Qt::LeftButton, {}, QPoint(270, 100));
    QTest::mouseMove(picker, QPoint(200, 230));
    EXPECT_EQ(picker->mapFromGlobal(QCursor::pos()), QPoint(261, 191));
    QTest::mouseRelease(picker, Qt::LeftButton, {}, QPoint(261, 191));
    // A right click on the canvas sends the pixel's colour to the picker.
    QTest::mouseClick(w.canvas(), Qt::RightButton, {}, at(w, 1, 1));
    EXPECT_EQ(w.state().draw_colour, RASTER_WHITE);
    EXPECT_EQ(picker->field(1)->text(), "255");
}

TEST(PfMultiKeys, CharactersAltNumbersArrowsAndTheDialog)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    ImageList& l = w.state().pictures;
    imglist_free(l);
    l.first = 32;
    l.count = 96;
    for (int s : {32, 65, 66, 127}) {
        ASSERT_TRUE(dib_create(l.images[size_t(s)], 2, 2, 1, nullptr));
        dib_put_index(l.images[size_t(s)], 0, 0, s == 65 ? 1 : 0);
    }
    l.delay[66] = 200 % 128;
    bme_show_picture(w.state(), l.images[32]);
    w.multi_show();
    ASSERT_NE(w.multi(), nullptr);
    EXPECT_EQ(w.multi()->windowTitle(), "Multi Bitmap [32..127]");
    EXPECT_EQ(w.multi()->play_button()->text(), "Stop");

    QTest::keyClick(&w, 'A');
    EXPECT_EQ(l.current, 65 - 32);
    EXPECT_EQ(w.multi()->slot_label()->text(), "65");
    EXPECT_EQ(w.multi()->play_button()->text(), "Play");
    QTest::keyClick(&w, Qt::Key_Right);
    EXPECT_EQ(l.current, 66 - 32);
    QTest::keyClick(&w, Qt::Key_Right);
    QTest::keyClick(&w, Qt::Key_Right);  // past 127 to 32
    EXPECT_EQ(l.current, 0);
    // Alt with keypad 6 and 5: slot 65 when a key is released.
    QTest::keyPress(&w, Qt::Key_6, Qt::AltModifier | Qt::KeypadModifier);
    QTest::keyPress(&w, Qt::Key_5, Qt::AltModifier | Qt::KeypadModifier);
    EXPECT_EQ(l.current, 0);
    QTest::keyRelease(&w, Qt::Key_Alt, {});
    EXPECT_EQ(l.current, 65 - 32);
    // The delay field keeps at most 127.
    QTest::keyClicks(w.multi()->delay_edit(), "200");
    EXPECT_EQ(l.delay[65], 127);
    // Up arrow plays from the current picture's delay.
    QTest::keyClick(&w, Qt::Key_Up);
    EXPECT_EQ(w.multi()->play_button()->text(), "Stop");
    EXPECT_EQ(l.current_delay, 127);
    QTest::keyClick(&w, Qt::Key_Up);
    EXPECT_EQ(l.current_delay, 0);
}
