// A second LomEditor started with a file hands it to the running editor and ends with 0.
#include "lom_fixture.h"

#include "proglink/instance_lock.h"
#include "platform/process.h"

#include <cstdlib>

#include <gtest/gtest.h>

TEST(LomHandover, ASecondStartHandsItsFileOverAndEnds)
{
    LomFixture fx;
    InstanceLock lock;
    ASSERT_TRUE(instance_claim(*fx.link, IDE_INSTANCE_KEY, lock));
    ASSERT_TRUE(fx.start());
    std::string file = fx.dir.write("work/demo file.lmc", "ZOLT436-D\r\n");
    ::setenv("DMS_LINK_DIR", (fx.dir / "link").c_str(), 1);
    // The name is relative to the second start's own working directory.
    ProcStart p = proc_start({std::string(DMS_BIN_DIR) + "/LomEditor", "demo file.lmc"},
                             fx.dir / "work", ProcMode::Waitable);
    ASSERT_TRUE(p.ok()) << platform_failure_text(p.failure);
    int code = PROC_STILL_RUNNING;
    ASSERT_TRUE(lom_pump_until(
        [&] {
            code = proc_wait(p.pid, 0);
            return code != PROC_STILL_RUNNING;
        },
        20000));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(lom_pump_until([&] { return fx.frame->documents().size() == 1; }));
    EXPECT_EQ(fx.frame->active_document()->path(), file);
}
