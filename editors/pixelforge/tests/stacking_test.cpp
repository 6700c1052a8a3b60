// Under a window manager (the xvfb-run test runs these with openbox): the colour window of a
// picture and the Multi Bitmap dialog of a list opened at start stand in front of the main
// window, also after the main window has been brought forward, as a person sees it on the
// screen.
#include "pf_fixture.h"
#include "screen_golden.h"
#include "window_manager.h"

#include "imaging/formats/imgfile.h"
#include "pf_colours.h"
#include "pf_multi.h"

#include <gtest/gtest.h>

namespace {

// A window beside the main window seen whole where it stands (give or take the frame Qt may
// not know yet).
bool window_seen(QWidget* c)
{
    eventually_qt_settle();
    if (!c->isVisible() || c->frameGeometry() == c->geometry())
        return false;
    return screen_shows_near(c->grab().toImage(), QRect(c->mapToGlobal(QPoint(0, 0)), c->size()),
                             40);
}

}  // namespace

TEST(PfScreenshot, ColourWindowOfAPictureOpenedAtStartStaysInFront)
{
    PfFixture fx;  // the application first
    TestWindowManager wm;
    if (QGuiApplication::platformName() != "xcb" || !wm.running())
        GTEST_SKIP() << "no window manager (openbox) under an X server to stack the windows";
    // A 16-colour picture: the palette window opens with it, before the main window shows.
    ImageList list;
    list.first = 1;
    list.count = 1;
    ASSERT_TRUE(dib_create(list.images[1], 32, 24, 4, nullptr));
    const std::string path = fx.dir / "picture.bmp";
    ASSERT_TRUE(imgfile_save(list, path, 0));
    imglist_free(list);
    fx.dir.write("bin/PixelForge.ini", "[PixelForge]\r\nColorboxPos=120,120\r\n");
    PfMainWindow& w = fx.start({path});
    w.setGeometry(60, 60, 700, 500);  // the main window lies under the colour window
    PfColourWindow* c = w.colour_window();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(eventually_qt([&] { return window_seen(c); }));
    // The main window brought forward (as a click into it, or the colour window's return of
    // the keyboard, does): the colour window stays in front.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(window_brought_forward(w));
        EXPECT_TRUE(eventually_qt([&] { return window_seen(c); })) << round;
    }
    const QRect both = w.frameGeometry().united(c->frameGeometry());
    EXPECT_TRUE(screen_keep_and_compare(screen_region(both), "pixelforge-colours-in-front"));
}

TEST(PfScreenshot, MultiBitmapDialogOfAFontOpenedAtStartStaysInFront)
{
    PfFixture fx;
    TestWindowManager wm;
    if (QGuiApplication::platformName() != "xcb" || !wm.running())
        GTEST_SKIP() << "no window manager (openbox) under an X server to stack the windows";
    const std::string font = fx.dir.write("f.fxt", "65\n#.\n.#\n66\n##\n..\n124\n.#\n.#\n");
    fx.dir.write("bin/PixelForge.ini", "[PixelForge]\r\nMultidibboxPos=120,120\r\n");
    PfMainWindow& w = fx.start({font});
    w.setGeometry(60, 60, 700, 500);  // the main window lies under the dialog
    PfMultiDialog* d = w.multi();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(eventually_qt([&] { return window_seen(d); }));
    ASSERT_TRUE(window_brought_forward(w));
    EXPECT_TRUE(eventually_qt([&] { return window_seen(d); }));
}
