// The suite's real programmer against the real simulator: socat joins two pseudo-terminals,
// the Zolt436-D simulator answers on one as COM5 (raw, or the small protocol with an RS-485
// address), and the Zolt compiler programs the demo project through the other as COM6 and
// verifies it. The simulator's image, written when it closes, must equal the object file.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "applink/app_window.h"
#include "platform/process.h"
#include "shell_fixture.h"

namespace {

struct PtyCase {
    const char* name;
    int protocol;
    int address;  // -1: no RS-485 address
};

void PrintTo(const PtyCase& c, std::ostream* os)
{
    *os << c.name;
}

struct Child {
    pid_t pid = -1;
    ~Child()
    {
        if (pid > 0 && proc_wait(pid, 0) == PROC_STILL_RUNNING) {
            kill(pid, SIGKILL);
            proc_wait(pid, 5000);
        }
    }
};

class ProgrammerPty : public ::testing::TestWithParam<PtyCase> {};

}  // namespace

TEST_P(ProgrammerPty, CompilerProgramsAndVerifiesTheSimulator)
{
    const PtyCase& c = GetParam();
    const std::string socat = proc_find_on_path("socat");
    if (socat.empty())
        GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)";
    ShellTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directory(dir.path + "/bin");
    const std::string sim = dir.path + "/bin/Zolt436-D";
    fs::copy_file(std::string(DMS_BIN_DIR) + "/Zolt436-D", sim);
    std::string ini =
        "[Zolt436-D]\ncom=5\nbaud=115200\nprotocol=" + std::to_string(c.protocol) + "\n";
    if (c.address >= 0)
        ini += "adr=" + std::to_string(c.address) + "\n";
    shell_write_file(dir.path + "/bin/simulator.ini", ini);
    // An empty image of its own, as after an earlier start: without one the simulator plays
    // its demonstration into its input first, which a quick programmer would run into.
    shell_write_file(dir.path + "/bin/Zolt436-D.bin", std::string(32768, '\xFF'));
    fs::copy(std::string(DMS_TEST_DATA_DIR) + "/../../examples/zolt", dir.path + "/proj",
             fs::copy_options::recursive);
    std::string extra = "\r\nVERIFY\r\nCOM6\r\n";
    if (c.address >= 0)
        extra += "RS485ADR " + std::to_string(c.address) + "\r\n";
    shell_write_file(dir.path + "/proj/demo.lmc",
                     shell_read_file(dir.path + "/proj/demo.lmc") + extra);

    const std::string a = dir.path + "/pty-a", b = dir.path + "/pty-b";
    Child relay;
    relay.pid = proc_start({socat, "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b}, "",
                           ProcMode::Waitable)
                    .pid;
    ASSERT_TRUE(eventually([&] { return fs::exists(a) && fs::exists(b); }));

    const std::string link_dir = dir.path + "/link";
    setenv("DMS_LINK_DIR", link_dir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("DMS_COM5", a.c_str(), 1);
    setenv("DMS_COM6", b.c_str(), 1);
    LinkPtr link = link_open(link_dir);
    ASSERT_TRUE(link);
    Child simulator;
    simulator.pid = proc_start({sim}, dir.path, ProcMode::Waitable).pid;
    uint32_t window = 0;
    ASSERT_TRUE(eventually([&] { return (window = app_find_class(*link, "Zolt436-D")) != 0; }));

    // The compiler reaches the simulator over the line only: on a link directory of its own
    // it finds no simulator window to hand the upload file to as well, whose feed would
    // restart the module in the middle of the programming.
    setenv("DMS_LINK_DIR", (dir.path + "/compiler-link").c_str(), 1);
    Child compiler;
    compiler.pid = proc_start({std::string(DMS_BIN_DIR) + "/Zoltcompiler", "demo.lmc"},
                              dir.path + "/proj", ProcMode::Waitable)
                       .pid;
    setenv("DMS_LINK_DIR", link_dir.c_str(), 1);
    EXPECT_EQ(0, proc_wait(compiler.pid, 90000)) << shell_read_file(dir.path + "/proj/demo.log");
    compiler.pid = -1;
    ASSERT_TRUE(app_close_window(*link, window));
    EXPECT_EQ(0, proc_wait(simulator.pid, 20000));
    simulator.pid = -1;
    unsetenv("DMS_COM5");
    unsetenv("DMS_COM6");
    unsetenv("DMS_LINK_DIR");

    const std::string eeo = shell_read_file(dir.path + "/proj/demo.EEO");
    const std::string image = shell_read_file(dir.path + "/bin/Zolt436-D.bin");
    ASSERT_GT(eeo.size(), 1000u);
    ASSERT_GE(image.size(), eeo.size());
    EXPECT_EQ(eeo, image.substr(0, eeo.size()));
}

INSTANTIATE_TEST_SUITE_P(Links, ProgrammerPty,
                         ::testing::Values(PtyCase{"Raw", 0, -1}, PtyCase{"SmallProtocol", 1, -1},
                                           PtyCase{"SmallProtocolAddress3", 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });
