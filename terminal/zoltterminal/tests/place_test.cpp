// Where the terminal window opens from a place and size stored far off the screen or too small:
// at least the size its pages and shown panes take, wholly on the screen's free area, and the
// place saved at the end is the one on the screen.
#include <QApplication>

#include <string>

#include <gtest/gtest.h>

#include "platform/ini.h"
#include "platform/qt/screen_place.h"
#include "proglink/link_core.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "term_window.h"

namespace {

std::string text_of(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST(TermPlace, APlaceFarOffTheScreenBringsTheWindowWhollyOntoItAndIsSavedSo)
{
    test_app();
    struct Case {
        const char* place;  // top and left
        const char* size;   // width and height
    };
    for (const Case c :
         {Case{"5000", "1"}, Case{"2147483647", "2147483647"}, Case{"-2147483648", "1"}}) {
        SCOPED_TRACE(std::string(c.place) + " " + c.size);
        PtyPair pty;
        PtyTempDir dir;
        LinkPtr link = link_open(dir / "link");
        Tf_main::Options o;
        o.settings_path = dir / "Zoltterminal.INI";
        o.port = port_options_on_pty(pty, dir, true, 5);
        o.link = link.get();
        o.error_box = [](const QString&, const QString&) {};
        IniFile stored;
        stored.path = o.settings_path;
        for (const char* key : {"top", "left"})
            ini_set_string(stored, "Postion", key, c.place);
        for (const char* key : {"width", "height"})
            ini_set_string(stored, "Postion", key, c.size);
        ini_set_string(stored, "View", "win", "7");
        ASSERT_TRUE(ini_save(stored));

        Tf_main w(o);
        w.show();
        const QRect area = screen_place_area(&w);
        EXPECT_TRUE(pump_events_until([&] {
            return area.contains(w.frameGeometry()) && w.width() >= w.minimumWidth() &&
                   w.height() >= w.minimumHeight();
        })) << text_of(w.frameGeometry())
            << " on " << text_of(area);
        const QRect frame = w.frameGeometry();
        const QSize inside = w.size();
        w.close();

        IniFile saved;
        ASSERT_TRUE(ini_load(saved, o.settings_path));
        EXPECT_EQ(ini_get_int(saved, "Postion", "left", -1), frame.x());
        EXPECT_EQ(ini_get_int(saved, "Postion", "top", -1), frame.y());
        EXPECT_EQ(ini_get_int(saved, "Postion", "width", -1), inside.width());
        EXPECT_EQ(ini_get_int(saved, "Postion", "height", -1), inside.height());
    }
}

}  // namespace
