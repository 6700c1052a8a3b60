// What a person sees: the main dialog, and the preview with a screen grabbed from a module
// set into the frame picture that comes with the viewer (Hardcopy_pic/Zolt436-D.png: a
// housing with a cyan rim in the scheme's frame colour and a keyed outside that the
// preview's shape cuts away). Kept as artefacts;
// under a real X server (hardcopy_screenshots_xvfb) compared with the goldens in
// tests/golden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegion>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_dialog.h"
#include "hc_preview.h"
#include "hc_replies.h"
#include "seriallink/hc_plan.h"
#include "platform/file_io.h"

#include <filesystem>
#include "screen_golden.h"
#include "support/pty_module.h"

using ::testing::IsEmpty;

namespace {

HcDialogOptions options(PtyTempDir& dir, PtyPair& pty)
{
    HcDialogOptions o;
    o.program_dir = dir / "bin";
    o.settings_path = dir / "bin/Hardcopy.ini";
    o.ports.sys_root = dir / "no-system";
    o.ports.table_file = dir / "ports.ini";
    o.ports.notes_dir = dir / "state/dmsuite/lines";
    o.ports.use_environment = false;
    o.ports.overrides[3] = pty.slave_path();
    return o;
}

TEST(HcScreenshot, MainDialog)
{
    hc_test_app();
    PtyPair pty;
    PtyTempDir dir;
    HcDialog d(options(dir, pty));
    d.show();
    eventually_qt_settle();
    EXPECT_TRUE(screen_keep_and_compare(d.grab().toImage(), "hardcopy_dialog"));
}

TEST(HcScreenshot, PreviewWithAGrabbedScreenInItsFrame)
{
    hc_test_app();
    PtyPair pty;
    PtyTempDir dir;
    std::filesystem::create_directories(dir / "bin");
    // Black/Amber with the frame.
    const std::string ini = "[Hardcopy]\r\nHardcopyColor=3\r\nUseFrame=1\r\n";
    ASSERT_TRUE(file_write_replace(dir / "bin/Hardcopy.ini",
                                   {reinterpret_cast<const uint8_t*>(ini.data()), ini.size()}));
    HcDialog d(options(dir, pty));
    d.load_frame(QString(DMS_TEST_DATA_DIR) + "/Hardcopy_pic/Zolt436-D.png");
    const int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[row];
    HcPlan plan;
    ASSERT_TRUE(hc_plan(m, HC_PLAN_VIEWER, plan));
    {
        FakeModule module(pty, ModuleScript()
                                   .expect({0x1B, '?'})
                                   .reply(hc_test_identification(m, row))
                                   .expect(plan.request)
                                   .reply(hc_test_reply(plan.cfg, row, 0)));
        d.start_from_terminal(3, 115200);
        ASSERT_TRUE(eventually_qt([&] { return !d.reading(); }));
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    ASSERT_EQ(d.status().toStdString(), "Hardcopy ready");
    ASSERT_EQ(d.composed().picture.width(), 300);
    // The shape: the housing without its keyed corners.
    const QRegion shape = d.preview()->mask();
    EXPECT_TRUE(shape.contains(QPoint(150, 95)));
    EXPECT_TRUE(shape.contains(QPoint(20, 2)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(299, 189)));
    eventually_qt_settle();
    EXPECT_TRUE(screen_keep_and_compare(d.preview()->grab().toImage(), "hardcopy_preview"));
}

}  // namespace
