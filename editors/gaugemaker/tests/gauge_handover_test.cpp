// A second GaugeMaker started with a file hands it to the running designer and ends with 0.
#include <gtest/gtest.h>

#include <cstdlib>

#include "eventually_qt.h"
#include "gauge_fixture.h"
#include "gaugemaker/core/ins_save.h"
#include "proglink/instance_lock.h"
#include "platform/process.h"

// The test process plays the running designer: it claims the instance key on the fixture's private
// link and shows a dialog with no file. It then saves a gauge and launches the real program on it,
// with DMS_LINK_DIR naming that same link directory.
TEST(GaugeHandover, ASecondStartHandsItsFileOverAndEnds)
{
    GaugeFixture fx;
    InstanceLock lock;
    ASSERT_TRUE(instance_claim(*fx.link, GAUGE_INSTANCE_KEY, lock));
    fx.start();
    auto m = std::make_unique<InstrumentModel>();
    m->settings = ins_settings_defaults();
    m->settings.rp_size = 12;
    m->settings.resolution = INS_RES_MAIN_SCALE;
    m->font_file = GAUGE_TEST_FONT;
    std::filesystem::create_directories(fx.file("work"));
    ASSERT_EQ(ins_save(*m, fx.file("work/hand over.I16"), {}), InsError::NONE);
    ::setenv("DMS_LINK_DIR", fx.file("link").c_str(), 1);
    // The name is relative to the second start's own working directory.
    ProcStart p =
        proc_start({std::string(DMS_BIN_DIR) + "/GaugeMaker", "hand over.I16", "300", "200"},
                   fx.file("work"), ProcMode::Waitable);
    ASSERT_TRUE(p.ok()) << platform_failure_text(p.failure);
    int code = PROC_STILL_RUNNING;
    // Polled rather than waited for in one blocking call, because the dialog that receives the
    // file lives in this same process.
    ASSERT_TRUE(eventually_qt([&] {
        code = proc_wait(p.pid, 0);
        return code != PROC_STILL_RUNNING;
    }));
    EXPECT_EQ(code, 0);
    // The exit code alone does not show that the dialog has loaded the file, so this is waited for
    // separately.
    ASSERT_TRUE(eventually_qt(
        [&] { return fx.dialog->designer().current_file == fx.file("work/hand over.I16"); }));
    EXPECT_EQ(fx.dialog->designer().model.settings.rp_size, 12);
    EXPECT_FALSE(fx.dialog->designer().modified);
}
