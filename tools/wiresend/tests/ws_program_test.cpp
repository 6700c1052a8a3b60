// The wiresend program itself: exit statuses as a script sees them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <atomic>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "eventually.h"
#include "scoped_environment.h"
#include "platform/process.h"
#include "pty_console.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/identify.h"
#include "seriallink/module_link.h"
#include "support/pty_memory_module.h"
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
                           {{"DMS_SYS_ROOT", dir.path()},
                            {"DMS_PORT_TABLE", dir / "ports.ini"},
                            {"XDG_STATE_HOME", dir / "state"}});
            ASSERT_TRUE(con.wait_for("Beliebige Taste druecken...")) << con.seen;
            ASSERT_TRUE(eventually([&] { return !pty_same_settings(con.settings(), before); }))
                << "does not wait for a key";
            EXPECT_EQ(con.ends_by_signal(sig, before), "") << con.seen;
        }
}

// The far end of a slow line: takes `per_step` bytes every `step_ms` until told to stop, then
// everything the line still holds. Counts what came before and after the stop.
struct SlowReader {
    size_t per_step = 96;
    int step_ms = 100;
    std::atomic<size_t> got{0};
    std::atomic<bool> drain{false};
    size_t after = 0;  // bytes taken once the sender had ended

    void operator()(ModuleSide& m)
    {
        while (!m.stopped() && !drain) {
            got += m.read(per_step, step_ms).size();
            m.sleep_ms(step_ms);
        }
        for (Bytes more; !(more = m.read_burst(1000, 200)).empty();)
            after += more.size();
    }
};

class WiresendPorts : public ::testing::Test {
protected:
    PtyTempDir dir;
    PtyPair pty;
    ScopedEnvironment state;
    void SetUp() override
    {
        setenv("DMS_COM3", pty.slave_path().c_str(), 1);
        setenv("DMS_SYS_ROOT", dir.path().c_str(), 1);
        setenv("DMS_PORT_TABLE", (dir / "ports.ini").c_str(), 1);
        state.set("XDG_STATE_HOME", dir / "state");
    }
    void TearDown() override
    {
        unsetenv("DMS_COM3");
        unsetenv("DMS_SYS_ROOT");
        unsetenv("DMS_PORT_TABLE");
    }
    std::vector<std::pair<std::string, std::string>> env() const
    {
        return {{"DMS_COM3", pty.slave_path()},
                {"DMS_SYS_ROOT", dir.path()},
                {"DMS_PORT_TABLE", dir / "ports.ini"},
                {"XDG_STATE_HOME", dir / "state"}};
    }
};

Bytes numbered(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i + i / 256);
    return b;
}

// A file that went out whole reaches the far end whole, also when the far end takes it only
// after wiresend has closed the port and ended.
TEST_F(WiresendPorts, AFinishedSendReachesAFarEndThatReadsAfterTheClose)
{
    const Bytes content = numbered(12000);  // what the line holds while nobody reads
    {
        std::ofstream f(dir / "up.DF", std::ios::binary);
        f.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    EXPECT_EQ(run_program({"up.DF", "-c3", "-b115200"}, dir.path()), 0);
    ModuleSide far(pty);
    Bytes got;
    for (Bytes more; !(more = far.read_burst(1000, 200)).empty();)
        got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(got, content);
}

// ESC, SIGINT, SIGTERM and SIGHUP during a send to a slow line: wiresend ends at once and
// the far end gets no more of the file than the line had already taken on its side (a
// pseudo-terminal keeps up to 4 KB for its reader and may have a piece of the last write on
// its way; without the drop the far end finds some 20 KB), so the next program on the port
// starts clean. A signal ends it by that signal, ESC with the status of an incomplete send.
TEST_F(WiresendPorts, AStoppedSendDropsWhatTheLineHasNotCarried)
{
    const Bytes content = numbered(200000);
    {
        std::ofstream f(dir / "big.DF", std::ios::binary);
        f.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const termios before = pty_fresh_settings();
    for (int stop : {0, SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(stop ? "signal " + std::to_string(stop) : std::string("ESC"));
        SlowReader reader;
        FakeModule module(pty, std::ref(reader));
        PtyConsole con(WIRESEND, {"big.DF", "-c3", "-b9600"}, dir.path(), env());
        ASSERT_TRUE(con.wait_for("send ")) << con.seen;
        ASSERT_TRUE(eventually([&] { return reader.got.load() >= 2000; }));
        if (stop)
            kill(con.pid, stop);
        else
            con.type("\x1b");
        const int st = con.wait_status(EVENTUALLY_DEADLINE);
        ASSERT_GE(st, 0) << "still running" << con.seen;
        if (stop) {
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == stop) << st;
        } else {
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << st;
            EXPECT_THAT(con.seen, ::testing::HasSubstr("aborted by ESC"));
        }
        EXPECT_TRUE(pty_same_settings(con.settings(), before));
        reader.drain = true;
        module.finish();
        EXPECT_LT(reader.after, 8192u) << "bytes the far end got after the stop";
        EXPECT_LT(reader.got + reader.after, content.size());
    }
}

// An upload file as the Zolt compiler writes it: a head with '#' commands, records of 256
// bytes (whose data look like commands), the closing record.
Bytes upload_stream(size_t records)
{
    const std::string head =
        "#MS0;#DL#TE#TC0;\fprogram Zolt436-D\r\n#TP1,$0;#BR1,0,20,239,35,0,1,1,4;";
    Bytes b(head.begin(), head.end());
    for (size_t r = 0; r < records; ++r) {
        const uint16_t at = uint16_t(r * 256);
        const uint8_t lead[] = {0x1B, 'B', 'A', 1,           uint8_t(r),
                                0x1B, '&', 'E', uint8_t(at), uint8_t(at >> 8),
                                0,    1,   'W'};
        b.insert(b.end(), std::begin(lead), std::end(lead));
        for (int i = 0; i < 256; ++i)
            b.push_back(i % 2 ? 0x1B : '?');
    }
    const uint8_t closing[] = {0x1B, 'X', 2, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'};
    b.insert(b.end(), std::begin(closing), std::end(closing));
    return b;
}

// ESC or a signal in the middle of an upload: what the line has not carried is dropped and the
// record the module was left in is completed, so that the module answers the next program's
// identification (a module inside a record would take it for the record's data).
TEST_F(WiresendPorts, AStoppedUploadLeavesTheModuleReadyForTheNextProgram)
{
    const Bytes content = upload_stream(200);  // more than the pseudo-terminal holds
    {
        std::ofstream f(dir / "up.EEP", std::ios::binary);
        f.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
    }
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    for (int stop : {0, SIGTERM}) {
        SCOPED_TRACE(stop ? "signal " + std::to_string(stop) : std::string("ESC"));
        FakeEepromConfig cfg;
        cfg.rate = cfg.pace_baud = 9600;
        cfg.ident = ident;
        FakeEeprom module(pty, cfg);
        PtyConsole con(WIRESEND, {"up.EEP", "-c3", "-b9600"}, dir.path(), env());
        ASSERT_TRUE(con.wait_for("send ")) << con.seen;
        ASSERT_TRUE(eventually([&] { return module.written() >= 1000; }));
        if (stop)
            kill(con.pid, stop);
        else
            con.type("\x1b");
        ASSERT_GE(con.wait_status(EVENTUALLY_DEADLINE), 0) << "still running" << con.seen;

        PortConfig next = link_on_pty(LinkSetup{}, pty, dir);
        next.handshake = 0;
        ASSERT_TRUE(com_open(next, 3, 9600));
        ModuleLink ml{.pc = &next};
        uint8_t reply[16] = {};
        EXPECT_EQ(module_link_ask_identity(ml, reply, 20000), ID_LONG) << con.seen;
        EXPECT_EQ(Bytes(reply, reply + ID_LONG), ident);
        EXPECT_FALSE(module.closed());
        FakeClock quick;
        com_close(next);
        module.stop();
    }
}

// How an upload's send is ended from outside wiresend.
struct OutsideEnd {
    const char* name;
    int sig;  // 0: the terminal closes (it hangs up: SIGHUP); -1: ESC
    bool small = false;
};

// Every end of an upload's send in its middle, with the module no longer reading (the line
// full, the send held back): wiresend ends, and what it leaves (a fill that went, or the line's
// note) lets the next programming program the module at once. The module reads on only after
// wiresend has ended, so that a fill dropped as the port closed never reaches it; in the small
// protocol it reads on at once, so that the fill's frames are acknowledged.
TEST_F(WiresendPorts, EveryEndOfAnUploadLeavesTheModuleReadyForTheNextProgramming)
{
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    const Bytes image = fake_misleading_image(120 * 256);  // more than the line holds
    const Bytes upload = fake_upload(image);
    {
        std::ofstream f(dir / "up.EEP", std::ios::binary);
        f.write(reinterpret_cast<const char*>(upload.data()), std::streamsize(upload.size()));
    }
    const OutsideEnd ends[] = {{"ESC", -1},          {"SIGTERM", SIGTERM},
                               {"SIGINT", SIGINT},   {"terminal closed", 0},
                               {"SIGKILL", SIGKILL}, {"SIGTERM, small protocol", SIGTERM, true}};
    for (const OutsideEnd& c : ends) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        FakeEepromConfig cfg;
        cfg.small = c.small;
        cfg.ident = ident;
        cfg.pace_baud = 115200;
        cfg.hold_after = 2000;
        FakeEeprom module(line, cfg);
        std::vector<std::string> args = {"up.EEP", "-c3", "-b115200"};
        if (c.small)
            args.push_back("-p");
        PtyConsole con(WIRESEND, args, dir.path(),
                       {{"DMS_COM3", line.slave_path()},
                        {"DMS_SYS_ROOT", dir.path()},
                        {"DMS_PORT_TABLE", dir / "ports.ini"},
                        {"XDG_STATE_HOME", dir / "state"}});
        ASSERT_TRUE(con.wait_for("send ")) << con.seen;
        ASSERT_TRUE(eventually([&] { return module.holding(); }));
        if (c.sig > 0) {
            kill(con.pid, c.sig);
        } else if (c.sig < 0) {
            con.type("\x1b");
        } else {
            close(con.fd);
            con.fd = -1;
        }
        if (c.small)
            module.release();
        const int st = con.wait_status(EVENTUALLY_DEADLINE);
        ASSERT_GE(st, 0) << "still running" << con.seen;
        if (c.sig < 0)
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << st;
        else
            EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == (c.sig ? c.sig : SIGHUP)) << st;
        module.release();
        EXPECT_TRUE(fake_next_programming(line, dir, module, ident, upload, image, c.small));
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

}  // namespace
