// The wiresend program itself: exit statuses as a script sees them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <unistd.h>

#include "platform/process.h"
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

}  // namespace
