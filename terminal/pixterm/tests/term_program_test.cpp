// The Pixterm program on a pseudo-terminal console (forkpty), with a module on another.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "applink/term_window.h"
#include "eventually.h"
#include "proglink/link_core.h"
#include "platform/process.h"
#include "pty_console.h"
#include "support/pty_module.h"

#include <fstream>
#include <sstream>

namespace {

const std::string PIXTERM = std::string(DMS_BIN_DIR) + "/Pixterm";

// Pixterm in dir with the environment's port mapping.
struct Console : PtyConsole {
    Console(const std::vector<std::string>& args, const std::string& dir, const std::string& com3)
        : PtyConsole(PIXTERM, args, dir,
                     {{"DMS_COM3", com3},
                      {"DMS_SYS_ROOT", dir},
                      {"DMS_PORT_TABLE", dir + "/ports.ini"},
                      {"XDG_STATE_HOME", dir + "/state"},
                      {"DMS_LINK_DIR", dir + "/link"}})
    {
    }
};

TEST(PixtermProgram, PortWithoutRateAsksTheBaudThenTypesAndEnds)
{
    PtyTempDir dir;
    PtyPair module;
    Console con({"-c3"}, dir.path(), module.slave_path());
    ASSERT_TRUE(con.wait_for("choose a baudrate (ALT+F4 = EXIT)")) << con.seen;
    con.type("9");
    ASSERT_TRUE(con.wait_for("REZ Uvorirar - COM3: 9600 baud  [ASCII]  [RTS/CTS]")) << con.seen;
    ASSERT_TRUE(con.wait_for("F1=$01  F2=$02"));
    EXPECT_EQ(module.baud(), 9600);
    con.type("x\r\x03");  // CTRL+C is a typed character too
    Bytes got;
    {
        FakeModule m(module, [&](ModuleSide& side) { got = side.read(4, 3000); });
        m.finish();
    }
    EXPECT_EQ(got, hex("78 0D 0A 03"));
    con.type("\x1b[1;3S");  // ALT+F4
    EXPECT_EQ(con.exit_code(), 0) << con.seen;
}

// What the module sends stands out in the terminal's own colours (bold), never in a colour of
// its own that vanishes on a light or a dark background.
TEST(PixtermProgram, ReceivedTextIsBoldInTheTerminalsOwnColours)
{
    PtyTempDir dir;
    PtyPair module;
    Console con({"-c3", "-b19200"}, dir.path(), module.slave_path());
    ASSERT_TRUE(con.wait_for("F1=$01")) << con.seen;
    {
        FakeModule m(module, [](ModuleSide& side) { side.write(hex("48 69 21")); });
        m.finish();
    }
    ASSERT_TRUE(con.wait_for("Hi!")) << con.seen;
    // The help line is written between saving and restoring the cursor (and its colour):
    // without it, the last colour chosen before the text is the one it shows in.
    const std::string save = std::string(1, '\x1b') + '7', restore = std::string(1, '\x1b') + '8';
    std::string shown = con.seen;
    for (size_t at; (at = shown.find(save)) != std::string::npos;)
        shown.erase(at, shown.find(restore, at) + restore.size() - at);
    const size_t text = shown.find("Hi!");
    ASSERT_NE(text, std::string::npos) << con.seen;
    EXPECT_EQ(shown.substr(shown.rfind("\x1b[", text), 6), "\x1b[0;1m") << con.seen;
    EXPECT_EQ(con.seen.find("\x1b[0;97m"), std::string::npos) << con.seen;
    kill(con.pid, SIGTERM);
    EXPECT_EQ(con.exit_code(), 0) << con.seen;
}

TEST(PixtermProgram, SignalEndsCleanlyAndUnknownPortFails)
{
    PtyTempDir dir;
    PtyPair module;
    {
        Console con({"-c3", "-b19200"}, dir.path(), module.slave_path());
        ASSERT_TRUE(con.wait_for("F1=$01")) << con.seen;
        kill(con.pid, SIGTERM);
        EXPECT_EQ(con.exit_code(), 0) << con.seen;
    }
    Console bad({"-c9", "-b19200"}, dir.path(), module.slave_path());
    ASSERT_TRUE(bad.wait_for("Error: cannot open COM9!")) << bad.seen;
    bad.type(" ");
    EXPECT_EQ(bad.exit_code(), 1);
}

// The USB programmer that is not attached is named once, with the reason.
TEST(PixtermProgram, AMissingProgrammerIsNamedOnce)
{
    PtyTempDir dir;
    PtyPair module;
    Console con({"-c5512", "-b9600"}, dir.path(), module.slave_path());
    ASSERT_TRUE(con.wait_for("press any key...")) << con.seen;
    EXPECT_NE(con.seen.find("\nthe USB programmer: not attached"), std::string::npos) << con.seen;
    const size_t first = con.seen.find("USB programmer");
    EXPECT_EQ(con.seen.find("USB programmer", first + 1), std::string::npos) << con.seen;
    con.type(" ");
    EXPECT_EQ(con.exit_code(), 1);
}

TEST(PixtermProgram, EndingWhileTheAdapterIsPulledIsANormalEnd)
{
    PtyTempDir dir;
    PtyPair module;
    Console con({"-c3", "-b19200"}, dir.path(), module.slave_path());
    ASSERT_TRUE(con.wait_for("F1=$01")) << con.seen;
    module.close_master();
    ASSERT_TRUE(con.wait_for("COM3: disconnected")) << con.seen;
    kill(con.pid, SIGTERM);
    EXPECT_EQ(con.exit_code(), 0) << con.seen;
}

// Started without a console (input from /dev/null): no key is waited for, the loop idles
// without spinning, and a close request on the link (as the file sender sends) ends it.
TEST(PixtermProgram, WithoutAConsoleItIdlesAndClosesOnRequest)
{
    PtyTempDir dir;
    PtyPair module;
    setenv("DMS_COM3", module.slave_path().c_str(), 1);
    setenv("DMS_SYS_ROOT", dir.path().c_str(), 1);
    setenv("DMS_PORT_TABLE", (dir / "ports.ini").c_str(), 1);
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    int keep = dup(0);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    ProcStart p = proc_start({PIXTERM, "-c3", "-b9600"}, dir.path(), ProcMode::Waitable);
    dup2(keep, 0);
    close(null);
    close(keep);
    ASSERT_TRUE(p.ok()) << platform_failure_text(p.failure);
    LinkPtr link = link_open(dir / "link");
    uint32_t term = 0;
    ASSERT_TRUE(eventually(
        [&] {
            for (const LinkEndpoint& ep : link_list(*link))
                if (ep.cls == TERM_WINDOW_CLASS &&
                    ep.title.find("REZ Uvorirar - COM3: 9600 baud") == 0)
                    term = ep.handle;
            return term != 0;
        },
        EVENTUALLY_DEADLINE, [&] { link_pump(*link, 10); }));
    auto cpu_ticks = [&] {
        std::ifstream stat("/proc/" + std::to_string(p.pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream in(line.substr(line.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && in >> field; ++i) {
            if (i == 14)
                utime = std::stol(field);
            if (i == 15)
                stime = std::stol(field);
        }
        return utime + stime;
    };
    long before = cpu_ticks();
    link_pump(*link, 1000);
    EXPECT_LT(cpu_ticks() - before, 20) << "more than 20 % of a second busy while idle";
    EXPECT_TRUE(link_request_close(*link, term));
    EXPECT_EQ(proc_wait(p.pid, int(EVENTUALLY_DEADLINE.count())), 0);
    for (const char* v : {"DMS_COM3", "DMS_SYS_ROOT", "DMS_PORT_TABLE", "DMS_LINK_DIR"})
        unsetenv(v);
}

}  // namespace
