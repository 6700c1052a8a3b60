// Where the viewer's dialog and preview open from places stored far off the screen or both at
// the screen's corner: each at its own size (the dialog's controls, the preview's picture),
// wholly on the screen's free area, the preview beside the dialog rather than under it where
// the screen has room (and never wholly under it), and the places saved at the end are those
// on the screen.
#include <gtest/gtest.h>

#include <QApplication>

#include <filesystem>
#include <string>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_dialog.h"
#include "hc_preview.h"
#include "hardcopy/core/hc_place.h"
#include "platform/file_io.h"
#include "platform/ini.h"
#include "platform/qt/screen_place.h"
#include "proglink/link_core.h"
#include "support/pty_module.h"

namespace {

std::string text_of(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
}

TEST(HcPlaceOnScreen, PlacesFarOffTheScreenBringBothWindowsWhollyOntoItAndAreSavedSo)
{
    hc_test_app();
    for (const char* v : {"5000", "2147483647", "0"}) {
        SCOPED_TRACE(v);
        PtyTempDir dir;
        LinkPtr link = link_open(dir / "link");
        std::filesystem::create_directories(dir / "bin");
        HcDialogOptions o;
        o.program_dir = dir / "bin";
        o.settings_path = dir / "bin/Hardcopy.ini";
        o.link = link.get();
        o.ports.sys_root = dir / "no-system";
        o.ports.table_file = dir / "ports.ini";
        o.ports.notes_dir = dir / "state/dmsuite/lines";
        o.ports.use_environment = false;
        o.launch = [](const std::vector<std::string>&) { return true; };
        const std::string far = std::string(v) + "," + v;
        const std::string ini = "[Hardcopy]\r\nDialogPos=" + far + "\r\nPreviewPos=" + far + "\r\n";
        ASSERT_TRUE(file_write_replace(o.settings_path,
                                       {reinterpret_cast<const uint8_t*>(ini.data()), ini.size()}));

        HcDialog d(o);
        d.show();
        HcPreview* p = d.preview();
        const QRect area = screen_place_area(&d);
        for (QWidget* w : {static_cast<QWidget*>(&d), static_cast<QWidget*>(p)})
            EXPECT_TRUE(eventually_qt([&] {
                return w->isVisible() && area.contains(w->frameGeometry()) &&
                       w->width() >= w->minimumSizeHint().width() &&
                       w->height() >= w->minimumSizeHint().height();
            })) << w->windowTitle().toStdString()
                << " at " << text_of(w->frameGeometry());
        const QRect dialog = d.frameGeometry(), preview = p->frameGeometry();
        // On any screen some of the preview shows beside the dialog; where the screen has
        // room for both side by side, all of it.
        EXPECT_FALSE(dialog.contains(preview)) << text_of(dialog) << " and " << text_of(preview);
        if (dialog.width() + preview.width() + HC_WINDOW_GAP <= area.width()) {
            EXPECT_FALSE(dialog.intersects(preview))
                << text_of(dialog) << " and " << text_of(preview);
        }
        d.close();

        IniFile saved;
        ASSERT_TRUE(ini_load(saved, o.settings_path));
        EXPECT_EQ(ini_get_string(saved, "Hardcopy", "DialogPos", ""),
                  std::to_string(dialog.x()) + "," + std::to_string(dialog.y()));
        EXPECT_EQ(ini_get_string(saved, "Hardcopy", "PreviewPos", ""),
                  std::to_string(preview.x()) + "," + std::to_string(preview.y()));
    }
}

}  // namespace
