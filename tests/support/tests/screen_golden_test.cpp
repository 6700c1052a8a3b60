// The screenshot kit: every shot kept as an artefact, compared with its golden within a
// tolerance only where asked (under a real X server), written as the golden with the switch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

#include "kit_temp_dir.h"
#include "screen_golden.h"

namespace {

namespace fs = std::filesystem;

// A 20 x 10 white picture with `dots` dots (of 200) in another colour.
QImage shot(int dots, QColor colour = Qt::black)
{
    // The 200 pixels make the shares easy to work out: each dot is 0.5 %.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Dots fill the picture row by row from the top left: 50 dots cover rows 0 and 1 and the first
    // 10 pixels of row 2. More than 200 would run past the last row.
    for (int i = 0; i < dots; ++i)
        image.setPixelColor(i % 20, i / 20, colour);
    return image;
}

ScreenGolden place(const KitTempDir& dir, bool compare, double tolerance = 0.02)
{
    // Only names the two folders under the test's own directory; neither is created here. Tests
    // that write a golden set update themselves.
    ScreenGolden g;
    g.artefacts_dir = QString::fromStdString(dir.path + "/artefacts");
    g.golden_dir = QString::fromStdString(dir.path + "/golden");
    g.compare = compare;
    g.tolerance = tolerance;
    return g;
}

TEST(ScreenGolden, OffscreenTheShotIsOnlyKept)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    ScreenGolden g = place(dir, false);
    g.update = true;  // goldens are a real server's pictures: never written from offscreen ones
    EXPECT_TRUE(screen_golden_check(shot(0), "window", g));
    // A shot that is not compared gets "-offscreen" in its name, while a compared one is kept as
    // plain window.png.
    EXPECT_TRUE(fs::exists(dir.path + "/artefacts/window-offscreen.png"));
    EXPECT_FALSE(fs::exists(dir.path + "/golden"));
}

TEST(ScreenGolden, AShotPassesWhileTheShareOfDifferingPixelsStaysBelowTheTolerance)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The golden is the plain white shot(0), so the number of dots in a case is its number of
    // differing pixels.
    ScreenGolden write = place(dir, true);
    write.update = true;
    ASSERT_TRUE(screen_golden_check(shot(0), "window", write));
    ASSERT_TRUE(fs::exists(dir.path + "/golden/window.png"));

    struct Case {
        QImage image;
        double tolerance;
        bool passes;
        const char* what;
    };
    // The pale case has 50 of 200 pixels changed, 25 %, yet passes at 1 % because each channel
    // moves only from 255 to 240. The 21 x 10 image is never filled: its size alone must fail it,
    // even with 50 % allowed.
    const Case cases[] = {
        {shot(0), 0.01, true, "the same picture"},
        {shot(3), 0.02, true, "1.5 % differ, 2 % allowed"},
        {shot(3), 0.01, false, "1.5 % differ, 1 % allowed"},
        {shot(4), 0.02, false, "2 % differ: the tolerance is a bound below"},
        {shot(50, QColor(240, 240, 240)), 0.01, true, "a small change of colour does not count"},
        {QImage(21, 10, QImage::Format_RGB32), 0.5, false, "another size"},
    };
    for (const Case& c : cases) {
        // Takes away the shot of the previous pass, so that the check at the end of the loop
        // proves this case kept its own, whether it passed or failed.
        fs::remove(dir.path + "/artefacts/window.png");
        const ::testing::AssertionResult r =
            screen_golden_check(c.image, "window", place(dir, true, c.tolerance));
        EXPECT_EQ(bool(r), c.passes) << c.what << ": " << r.message();
        EXPECT_TRUE(fs::exists(dir.path + "/artefacts/window.png")) << c.what;
    }
}

TEST(ScreenGolden, AMissingGoldenFailsUnlessTheSwitchWritesIt)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const ::testing::AssertionResult missing =
        screen_golden_check(shot(5), "new", place(dir, true));
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("no golden"), std::string::npos);
    // A failed comparison must not create the golden, or the next run would pass against an
    // unchecked picture.
    EXPECT_FALSE(fs::exists(dir.path + "/golden/new.png"));

    ScreenGolden write = place(dir, true);
    write.update = true;
    EXPECT_TRUE(screen_golden_check(shot(5), "new", write));
    // One pixel is already 0.005 of the picture, so a tolerance of 0.001 demands that no pixel
    // counts as different.
    EXPECT_TRUE(screen_golden_check(shot(5), "new", place(dir, true, 0.001)));
    // Five dots of 200 are 2.5 %, above the default 2 % of place().
    EXPECT_FALSE(screen_golden_check(shot(0), "new", place(dir, true)));
}

TEST(ScreenGolden, TheRealServerIsToldFromQtsPlatform)
{
    // The test programs run on Qt's offscreen platform; the xvfb tests on xcb.
    static int argc = 1;
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // the statics.
    static char name[] = "screen_golden_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is used. One made here is
    // not deleted and stays until the process ends.
    if (!QCoreApplication::instance())
        new QApplication(argc, argv);
    EXPECT_EQ(screen_under_x(), QGuiApplication::platformName() == "xcb");
}

}  // namespace
