// Where the editor's windows open from places stored far off the screen (a hand edit, a larger
// screen's): the frame, the compiler messages and the Search dialog each at their real size
// (at least what their menus, tools and boxes take), wholly on the screen's free area, and the
// places saved at the end are those on the screen.
#include "lom_fixture.h"

#include "lom_messages.h"
#include "lom_search_dialogs.h"
#include "platform/ini.h"
#include "platform/qt/screen_place.h"

#include <QMenuBar>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string text_of(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

// Whole on the area, at least as large as its layout takes.
bool placed_whole(const QWidget& w, const QRect& area)
{
    const QSize least = w.minimumSizeHint().expandedTo(w.minimumSize());
    return w.isVisible() && area.contains(w.frameGeometry()) && w.width() >= least.width() &&
           w.height() >= least.height();
}

// A stored place as the editor keeps it: left, top, right, bottom of the inside.
std::string edges(const QRect& r)
{
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
           std::to_string(r.left() + r.width()) + "," + std::to_string(r.top() + r.height());
}

}  // namespace

TEST(LomPlace, PlacesFarOffTheScreenBringEachWindowWhollyOntoItAndAreSavedSo)
{
    for (const char* v : {"5000", "2147483647"}) {
        SCOPED_TRACE(v);
        LomFixture fx;
        const std::string far = std::string(v) + "," + v;
        fx.dir.write("bin/LomEditor.ini", "[LomEditor]\r\nWindowPos=1," + far + "," + far +
                                              "\r\nCompMsgPos=" + far + "," + far +
                                              "\r\nFindPos=" + far + "\r\n");
        ASSERT_TRUE(fx.start());
        LomFrame& f = *fx.frame;
        const QRect area = screen_place_area(&f);
        EXPECT_TRUE(lom_pump_until([&] { return placed_whole(f, area); }))
            << "frame " << text_of(f.frameGeometry());

        f.ide_open_messages();
        LomMessages* m = f.messages();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(lom_pump_until([&] { return placed_whole(*m, area); }))
            << "messages " << text_of(m->frameGeometry());
        const QRect messages = m->geometry();

        f.ide_doc_open(fx.dir.write("data/a.lmc", "alpha\r\n"));
        QPoint search;
        fx.prompts.dialog_scripts.push_back([&](QDialog& d) {
            d.show();
            EXPECT_TRUE(lom_pump_until([&] { return placed_whole(d, area); }))
                << "search " << text_of(d.frameGeometry());
            search = d.pos();
            d.hide();
        });
        f.ide_command(1310);
        ASSERT_TRUE(fx.prompts.dialog_scripts.empty());

        const QRect frame = f.geometry();
        f.close();
        IniFile ini;
        ASSERT_TRUE(ini_load(ini, fx.bin() + "LomEditor.ini"));
        EXPECT_EQ(ini_get_string(ini, "LomEditor", "WindowPos", ""), "1," + edges(frame));
        EXPECT_EQ(ini_get_string(ini, "LomEditor", "CompMsgPos", ""), edges(messages));
        EXPECT_EQ(ini_get_string(ini, "LomEditor", "FindPos", ""),
                  std::to_string(search.x()) + "," + std::to_string(search.y()));
    }
}

// The frame at its least size, from a stored zero size or shrunk by hand, shows every menu of
// its menu bar: none is put behind the bar's overflow arrow.
TEST(LomPlace, LeastFrameShowsEveryMenu)
{
    LomFixture fx;
    fx.dir.write("bin/LomEditor.ini", "[LomEditor]\r\nWindowPos=1,100,100,100,100\r\n");
    ASSERT_TRUE(fx.start());
    LomFrame& f = *fx.frame;
    QMenuBar* bar = f.menuBar();
    const auto every_menu_shows = [&] {
        for (QAction* a : bar->actions())
            if (!bar->rect().contains(bar->actionGeometry(a)))
                return false;
        const auto* arrow = bar->findChild<QWidget*>("qt_menubar_ext_button");
        return !arrow || !arrow->isVisible();
    };
    EXPECT_GE(f.minimumWidth(), bar->sizeHint().width());
    EXPECT_TRUE(lom_pump_until([&] { return f.isVisible() && every_menu_shows(); }))
        << "frame " << text_of(f.geometry()) << ", menus " << bar->sizeHint().width() << " wide";
    f.resize(1, 1);
    EXPECT_TRUE(lom_pump_until(every_menu_shows)) << "frame " << text_of(f.geometry());
    EXPECT_EQ(bar->actions().size(), 6);
}
