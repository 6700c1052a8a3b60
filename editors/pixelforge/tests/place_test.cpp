// Where PixelForge's windows open from places stored far off the screen: the main window, the
// Multi Bitmap dialog and the colour window each at their own size, wholly on the screen's
// free area, and the places saved at the end are those on the screen.
#include "pf_fixture.h"

#include "pf_colours.h"
#include "pf_multi.h"
#include "platform/ini.h"
#include "platform/qt/screen_place.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string text_of(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

bool placed_whole(const QWidget* w, const QRect& area)
{
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    return w->isVisible() && area.contains(w->frameGeometry()) && w->width() >= least.width() &&
           w->height() >= least.height();
}

std::string corner(const QWidget* w)
{
    return std::to_string(w->frameGeometry().x()) + "," + std::to_string(w->frameGeometry().y());
}

}  // namespace

TEST(PfPlace, PlacesFarOffTheScreenBringEachWindowWhollyOntoItAndAreSavedSo)
{
    for (const char* v : {"5000", "2147483647"}) {
        SCOPED_TRACE(v);
        PfFixture fx;
        const std::string far = std::string(v) + "," + v;
        fx.dir.write("bin/PixelForge.ini", "[PixelForge]\r\nWindowPos=1," + far + "," + far +
                                               "\r\nColorboxPos=" + far +
                                               "\r\nMultidibboxPos=" + far + "\r\n");
        // A font opens the Multi Bitmap dialog.
        PfMainWindow& w = fx.start({fx.dir.write("f.fxt", "65\n#.\n.#\n66\n##\n..\n")});
        const QRect area = screen_place_area(&w);
        EXPECT_TRUE(eventually_qt([&] { return placed_whole(&w, area); }))
            << "main " << text_of(w.frameGeometry());
        PfMultiDialog* multi = w.multi();
        ASSERT_NE(multi, nullptr);
        EXPECT_TRUE(eventually_qt([&] { return placed_whole(multi, area); }))
            << "multi " << text_of(multi->frameGeometry());
        const std::string multi_at = corner(multi);

        // An 8-bit picture opens the colour window.
        fx.dialogs.new_answers = {{40, 30, 8}};
        w.command(110);
        PfColourWindow* colours = w.colour_window();
        ASSERT_NE(colours, nullptr);
        EXPECT_TRUE(eventually_qt([&] { return placed_whole(colours, area); }))
            << "colours " << text_of(colours->frameGeometry());
        const std::string colours_at = corner(colours);

        const QRect inside = w.geometry();
        w.close();
        IniFile ini;
        ASSERT_TRUE(ini_load(ini, fx.bin() + "PixelForge.ini"));
        EXPECT_EQ(ini_get_string(ini, "PixelForge", "WindowPos", ""),
                  "1," + std::to_string(inside.left()) + "," + std::to_string(inside.top()) + "," +
                      std::to_string(inside.left() + inside.width()) + "," +
                      std::to_string(inside.top() + inside.height()));
        EXPECT_EQ(ini_get_string(ini, "PixelForge", "MultidibboxPos", ""), multi_at);
        EXPECT_EQ(ini_get_string(ini, "PixelForge", "ColorboxPos", ""), colours_at);
    }
}
