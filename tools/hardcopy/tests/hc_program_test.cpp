// The program itself: a second start brings the running viewer to the front and ends.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "eventually.h"
#include "hc_dialog.h"
#include "platform/process.h"
#include "support/pty_module.h"

namespace {

int viewers(Link& link)
{
    int n = 0;
    for (const LinkEndpoint& e : link_list(link))
        n += e.cls == HC_DIALOG_CLASS;
    return n;
}

TEST(HcProgram, SecondStartBringsTheFirstToTheFrontAndEnds)
{
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");
    ASSERT_TRUE(link);
    const std::string program = std::string(DMS_BIN_DIR) + "/Hardcopy";
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    ProcStart first = proc_start({program}, dir.path(), ProcMode::Waitable);
    ASSERT_TRUE(first.ok()) << first.error;
    const bool up = eventually([&] { return viewers(*link) == 1; }, std::chrono::seconds(30));
    uint64_t stamp = 0;
    for (const LinkEndpoint& e : link_list(*link))
        if (e.cls == HC_DIALOG_CLASS)
            stamp = e.stamp;
    ProcStart second = proc_start({program}, dir.path(), ProcMode::Waitable);
    unsetenv("DMS_LINK_DIR");
    ASSERT_TRUE(second.ok()) << second.error;
    EXPECT_TRUE(up);
    EXPECT_EQ(proc_wait(second.pid, 30000), 0);
    EXPECT_EQ(viewers(*link), 1);
    // The first one was asked to the front: its activation stamp moved on.
    EXPECT_TRUE(eventually([&] {
        for (const LinkEndpoint& e : link_list(*link))
            if (e.cls == HC_DIALOG_CLASS && e.stamp > stamp)
                return true;
        return false;
    }));
    ::kill(first.pid, SIGTERM);
    EXPECT_NE(proc_wait(first.pid, 30000), PROC_STILL_RUNNING);
}

}  // namespace
