// The console programs that open a port (a programmer, the file sender, the console terminal)
// give the line first what an earlier program left on it; the line's far end closes (an adapter
// pulled out) while they wait half a minute for it. Each ends its wait there: the programmer
// says the port has gone, the file sender goes on to its send, the terminal to its screen, long
// before the line's time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "logged_run.h"
#include "pty_console.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "support/pty_module.h"

namespace {

struct WaitCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* after_wait;  // what the program says once its wait has ended
};

void PrintTo(const WaitCase& c, std::ostream* os)
{
    *os << c.name;
}

class LineWait : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LineWait, EndsWhenThePortEnds)
{
    const WaitCase& c = GetParam();
    const std::string bin = DMS_BIN_DIR;
    PtyPair pty;
    PtyTempDir dir;
    std::filesystem::create_directories(dir / "proj");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"DMS_PORT_TABLE", dir / "ports.ini"}, {"DMS_SYS_ROOT", dir / "no-system"},
        {"DMS_LINK_DIR", dir / "link"},        {"XDG_STATE_HOME", dir / "state"},
        {"DMS_COM3", pty.slave_path()},
    };
    std::ofstream(dir / "proj/t.lmc", std::ios::binary)
        << "ZOLT422-D 'T'\r\nMACRO 1\r\n#ZL 1,2,'abc'\r\n";
    LoggedRun compiled(bin + "/Zoltcompiler", {"-o", "t.lmc"}, dir / "proj", dir / "compile.txt");
    ASSERT_EQ(compiled.wait(), 0) << compiled.output();

    // The note of an earlier program's raw send at 9600: half a minute still on the line.
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
    LineNote note;
    note.rate = 9600;
    note.boot = line_note_boot();
    note.device = pc.opened.rdev;
    note.made_ns = pc.opened.made_ns;
    note.busy_until_ms = line_note_now_ms() + 30000;
    ASSERT_TRUE(line_note_store(pc, note));
    com_close(pc);

    PtyConsole run(bin + "/" + c.program, c.args, dir / "proj", env);
    ASSERT_TRUE(run.wait_for("still carries an earlier program's bytes")) << run.seen;
    pty.close_master();
    EXPECT_TRUE(run.wait_for(c.after_wait)) << run.seen;
    EXPECT_LT(line_note_now_ms(), note.busy_until_ms) << "the wait outlasted the port";
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LineWait,
    ::testing::Values(WaitCase{"Programmer", "Zoltcompiler", {"-c3", "t.EEP"}, "the port has gone"},
                      WaitCase{
                          "FileSender", "wiresend", {"t.EEP", "-c3", "-b9600"}, "send t.EEP with"},
                      WaitCase{"Terminal", "Pixterm", {"-c3", "-b9600"}, "F1=$01"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
