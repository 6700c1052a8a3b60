// The compiler's wait for RETURN after errors, on a terminal: SIGTERM, SIGINT and SIGHUP end
// it as they end any program, by that signal, the terminal's settings as they were.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "eventually.h"
#include "pty_console.h"
#include "support/pty_module.h"

namespace {

const std::string COMPILER = std::string(DMS_BIN_DIR) + "/Zoltcompiler";

TEST(ZoltReturnWait, ASignalEndsIt)
{
    PtyTempDir dir;
    std::ofstream(dir / "bad.lmc") << "ZOLT436-D\nBOGUS\n";
    const termios before = pty_fresh_settings();
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        PtyConsole con(COMPILER, {"bad.lmc"}, dir.path(),
                       {{"DMS_LINK_DIR", dir / "link"}, {"DMS_SYS_ROOT", dir.path()}});
        ASSERT_TRUE(con.wait_for("<RETURN>")) << con.seen;
        EXPECT_EQ(con.ends_by_signal(sig, before), "") << con.seen;
    }
}

}  // namespace
