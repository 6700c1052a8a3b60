// What a person sees: the main dialog, and the preview with a screen grabbed from a module
// set into a frame picture (a housing drawn here: grey bezel, a cyan rim in the scheme's
// frame colour, a keyed outside that the preview's shape cuts away). Kept as artefacts;
// under a real X server (hardcopy_screenshots_xvfb) compared with the goldens in
// tests/golden.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_dialog.h"
#include "hc_preview.h"
#include "hc_replies.h"
#include "hccore/hc_plan.h"
#include "imaging/png_write.h"
#include "platform/file_io.h"

#include <filesystem>
#include "screen_golden.h"
#include "support/pty_module.h"

using ::testing::IsEmpty;

namespace {

const QString ARTEFACTS = QString(DMS_BIN_DIR) + "/../artefacts/screenshots";
const QString GOLDEN = QString(DMS_TEST_DATA_DIR) + "/tests/golden";

// A housing of 300 x 190 around a 240 x 128 window: keyed (green) corners outside, a grey
// bezel, a cyan rim next to the window.
DibImage housing()
{
    DibImage f;
    EXPECT_TRUE(dib_alloc(f, 300, 190, 24, 0));
    for (int y = 0; y < 190; ++y)
        for (int x = 0; x < 300; ++x) {
            const int dx = std::max({0, 12 - x, x - 287}), dy = std::max({0, 12 - y, y - 177});
            BgrTriple c{70, 70, 78};
            if (dx * dx + dy * dy > 144)
                c = {0, 255, 0};  // outside
            else if (x >= 30 && x < 270 && y >= 30 && y < 158)
                c = COMPOSE_WINDOW;
            else if (x >= 26 && x < 274 && y >= 26 && y < 162)
                c = COMPOSE_PAINT;
            else if (y > 168 && x > 130 && x < 170)
                c = {40, 40, 200};  // a red lamp
            dib_set_pixel(f, x, y, colorref_of(c));
        }
    return f;
}

HcDialogOptions options(PtyTempDir& dir, PtyPair& pty)
{
    HcDialogOptions o;
    o.program_dir = dir / "bin";
    o.settings_path = dir / "bin/Hardcopy.ini";
    o.ports.sys_root = dir / "no-system";
    o.ports.table_file = dir / "ports.ini";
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
    EXPECT_TRUE(screen_keep_and_compare(d.grab().toImage(), "hardcopy_dialog", ARTEFACTS, GOLDEN));
}

TEST(HcScreenshot, PreviewWithAGrabbedScreenInItsFrame)
{
    hc_test_app();
    PtyPair pty;
    PtyTempDir dir;
    std::filesystem::create_directories(dir / "bin");
    const BgrTriple outside = {0, 255, 0};
    ASSERT_TRUE(png_write(housing(), &outside, 1, dir / "housing.png"));
    // Black/Amber with the frame.
    const std::string ini = "[Hardcopy]\r\nHardcopyColor=3\r\nUseFrame=1\r\n";
    ASSERT_TRUE(file_write_replace(dir / "bin/Hardcopy.ini",
                                   {reinterpret_cast<const uint8_t*>(ini.data()), ini.size()}));
    HcDialog d(options(dir, pty));
    d.load_frame(QString::fromStdString(dir / "housing.png"));
    const int row = MODULE_ZOLT436_D;
    const ModuleInfo& m = module_table_full()[row];
    HcPlan plan;
    ASSERT_TRUE(hc_plan(m, row, HC_PLAN_VIEWER, plan));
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
    eventually_qt_settle();
    EXPECT_TRUE(screen_keep_and_compare(d.preview()->grab().toImage(), "hardcopy_preview",
                                        ARTEFACTS, GOLDEN));
}

}  // namespace
