// What a person sees: the canvas of a glyph cell zoomed with its grid, the colour picker and
// the main window with a picture. The pictures are kept as artefacts
// (build/artefacts/screenshots); under a real X server (the xvfb-run test
// "pixelforge_screenshots_xvfb") they are also compared with the goldens in tests/golden.
#include "pf_fixture.h"
#include "screen_golden.h"

#include "pf_canvas.h"
#include "pf_colours.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A 24 x 24 glyph cell: a letter-like shape.
std::vector<std::string> glyph()
{
    std::vector<std::string> rows(24, std::string(24, '.'));
    for (int y = 3; y < 21; ++y) {
        rows[size_t(y)][5] = rows[size_t(y)][6] = '#';
        rows[size_t(y)][17] = rows[size_t(y)][18] = '#';
    }
    for (int x = 5; x < 19; ++x)
        rows[11][size_t(x)] = rows[12][size_t(x)] = '#';
    return rows;
}

}  // namespace

TEST(PfScreenshot, CanvasOfAGlyphCellZoomedWithItsGrid)
{
    PfFixture fx;
    PfMainWindow& w = fx.start({fx.mono_file("cell.bmp", glyph())});
    w.resize(720, 520);
    ASSERT_TRUE(eventually_qt([&] { return w.state().zoom >= 15; }));
    const QImage shot = w.canvas()->grab().toImage();
    // Thick lines every 8 cells.
    const int z = w.state().zoom;
    EXPECT_EQ(QColor(shot.pixel(8 * z, 2)), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(screen_keep_and_compare(shot, "pixelforge-canvas-grid"));
}

TEST(PfScreenshot, ColourPicker)
{
    PfFixture fx;
    PfMainWindow& w = fx.start();
    fx.dialogs.new_answers = {{16, 16, 24}};
    w.command(110);
    auto* picker = dynamic_cast<PfPickerWindow*>(w.colour_window());
    ASSERT_NE(picker, nullptr);
    picker->take(rgb_colorref(40, 120, 200));
    w.state().pictures.transparent = 1;
    w.state().transparent_colour = rgb_colorref(255, 0, 255);
    EXPECT_TRUE(screen_keep_and_compare(picker->grab().toImage(), "pixelforge-colour-picker"));
}

TEST(PfScreenshot, MainWindowWithAPicture)
{
    PfFixture fx;
    std::vector<std::string> rows(32, std::string(64, '.'));
    for (int x = 0; x < 64; ++x)
        rows[0][size_t(x)] = rows[31][size_t(x)] = '#';
    for (int y = 0; y < 32; ++y) {
        rows[size_t(y)][0] = rows[size_t(y)][63] = '#';
        rows[size_t(y)][size_t(y * 2)] = '#';
    }
    PfMainWindow& w = fx.start({fx.mono_file("demo.bmp", rows)});
    w.resize(640, 400);
    w.command(344);
    ASSERT_TRUE(eventually_qt([&] { return w.size() == QSize(640, 400) && w.state().zoom == 10; }));
    EXPECT_TRUE(screen_keep_and_compare(w.grab().toImage(), "pixelforge-main-window"));
}
