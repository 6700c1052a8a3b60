// The wiresend program itself: exit statuses as a script sees them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "eventually.h"
#include "platform/process.h"
#include "pty_console.h"
#include "support/pty_module.h"

namespace {

const std::string WIRESEND = std::string(DMS_BIN_DIR) + "/wiresend";

int run_program(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> argv = {WIRESEND};
    argv.insert(argv.end(), args.begin(), args.end());
    // stdin from /dev/null: nothing may wait for a key.
    int keep = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    ProcStart p = proc_start(argv, dir, ProcMode::Waitable);
    dup2(keep, 0);
    close(null);
    close(keep);
    EXPECT_TRUE(p.ok()) << platform_failure_text(p.failure);
    return proc_wait(p.pid, 20000);
}

TEST(WiresendProgram, NoArgumentsGives255AndAFileGoesOut)
{
    PtyTempDir dir;
    EXPECT_EQ(run_program({}, dir.path()), 255);

    PtyPair pty;
    setenv("DMS_COM3", pty.slave_path().c_str(), 1);
    setenv("DMS_SYS_ROOT", dir.path().c_str(), 1);
    setenv("DMS_PORT_TABLE", (dir / "ports.ini").c_str(), 1);
    std::ofstream(dir / "up.DF") << "hello module";
    Bytes got;
    {
        FakeModule module(pty, [&](ModuleSide& m) { got = m.read(12, 5000); });
        EXPECT_EQ(run_program({"up.DF", "-c3", "-b38400"}, dir.path()), 0);
        module.finish();
    }
    EXPECT_EQ(got, text_bytes("hello module"));
    EXPECT_EQ(run_program({"gone.DF", "-c3"}, dir.path()), 2);
    unsetenv("DMS_COM3");
    unsetenv("DMS_SYS_ROOT");
    unsetenv("DMS_PORT_TABLE");
}

// Each wait for a key (after the usage text, after a port that did not open) ends on
// SIGTERM, SIGINT and SIGHUP as any program does: by that signal, with the terminal's
// settings as they were before.
TEST(WiresendProgram, ASignalEndsEveryWaitForAKey)
{
    PtyTempDir dir;
    const termios before = pty_fresh_settings();
    const std::vector<std::string> waits[] = {{}, {"up.DF", "-c98"}};
    for (const std::vector<std::string>& args : waits)
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE((args.empty() ? "usage" : "no port") + std::string(" signal ") +
                         std::to_string(sig));
            PtyConsole con(WIRESEND, args, dir.path(),
                           {{"DMS_SYS_ROOT", dir.path()}, {"DMS_PORT_TABLE", dir / "ports.ini"}});
            ASSERT_TRUE(con.wait_for("Beliebige Taste druecken...")) << con.seen;
            ASSERT_TRUE(eventually([&] { return !pty_same_settings(con.settings(), before); }))
                << "does not wait for a key";
            EXPECT_EQ(con.ends_by_signal(sig, before), "") << con.seen;
        }
}

}  // namespace
