// The console programs that open a port (a programmer, the file sender, the console terminal)
// give the line first what an earlier program left on it; the line's far end closes (an adapter
// pulled out) while they wait half a minute for it. Each ends its wait there, long before the
// line's time, and says that the port has gone as it says so when the port goes in the middle of
// its work: the programmer and the file sender in their words and exit codes (the file sender
// sends nothing), the terminal in its title, going on to its screen and waiting there for the
// port to come back.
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

// A key typed once the program has said `after`.
struct Step {
    const char* after;
    const char* keys;
};

struct WaitCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    const char* lost;           // how the program says the port has gone
    const char* never;          // what it never says once the port has gone
    std::vector<Step> steps{};  // keys typed afterwards (the terminal's baud menu)
    const char* shown = "";     // then shown as it goes on
    int exit_code = -1;         // how it ends (-1: it goes on, until a signal ends it normally)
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
    const LineNote note = note_of_open_line(pc, 9600, 30000);
    ASSERT_TRUE(line_note_store(pc, note));
    com_close(pc);

    PtyConsole run(bin + "/" + c.program, c.args, dir / "proj", env);
    ASSERT_TRUE(run.wait_for("still carries an earlier program's bytes")) << run.seen;
    const size_t closed = run.seen.size();
    pty.close_master();
    EXPECT_TRUE(run.wait_for(c.lost)) << run.seen;
    EXPECT_LT(line_note_now_ms(), note.busy_until_ms) << "the wait outlasted the port";
    for (const Step& step : c.steps) {
        ASSERT_TRUE(run.wait_for(step.after)) << run.seen;
        run.type(step.keys);
    }
    EXPECT_TRUE(run.wait_for(c.shown)) << run.seen;
    if (c.exit_code < 0) {
        kill(run.pid, SIGTERM);
        EXPECT_EQ(run.exit_code(), 0) << run.seen;
    } else {
        EXPECT_EQ(run.exit_code(), c.exit_code) << run.seen;
    }
    EXPECT_EQ(run.seen.find(c.never, closed), std::string::npos) << run.seen;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, LineWait,
    ::testing::Values(WaitCase{.name = "Programmer",
                               .program = "Zoltcompiler",
                               .args = {"-c3", "t.EEP"},
                               .lost = "ERROR: COM3: the port has gone (adapter pulled out?) !",
                               .never = "not found",
                               .exit_code = 2},
                      WaitCase{.name = "FileSender",
                               .program = "wiresend",
                               .args = {"t.EEP", "-c3", "-b9600"},
                               .lost = "\nthe port has gone (adapter unplugged?)",
                               .never = "send t.EEP with",
                               .exit_code = 3},
                      WaitCase{.name = "Terminal",
                               .program = "Pixterm",
                               .args = {"-c3", "-b9600"},
                               .lost = "REZ Uvorirar - COM3: disconnected",
                               .never = "COM3: 9600 baud",
                               .shown = "F1=$01"},
                      // Chosen in the menu: the rate is asked all the same, and the port opens at
                      // it once it is back.
                      WaitCase{.name = "TerminalFromTheMenu",
                               .program = "Pixterm",
                               .args = {"-c3"},
                               .lost = "REZ Uvorirar - COM3: disconnected",
                               .never = "COM3: 9600 baud",
                               .steps = {{"choose a baudrate", "9"}},
                               .shown = "F1=$01"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
