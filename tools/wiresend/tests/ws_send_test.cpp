// wiresend against a module on a pseudo-terminal: the bytes on the line, the messages and
// the exit statuses.
#include "ws_run.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "applink/term_window.h"
#include "platform/console.h"
#include "proglink/link_core.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "seriallink/link_error.h"
#include "seriallink/proto_frame.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

Bytes pattern(size_t n)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(i * 7 + 1);
    return b;
}

class WiresendTest : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = ws_port_config();
    std::string out;
    WsEnv env;

    void SetUp() override
    {
        pc.ports = link_on_pty(WS_LINK, pty, dir).ports;
        env.write = [this](std::string_view s) { out += s; };
        env.close_wait_ms = 10;
        env.restart_wait_ms = 10;
    }
    std::string file(const std::string& name, const Bytes& content)
    {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        return dir / name;
    }
    int run(std::vector<std::string> args) { return ws_run(args, pc, env); }
};

// A module speaking the small or short protocol: it reports `room` free bytes when asked
// and keeps the data of every data frame, until `want` data bytes came or the line is quiet.
struct ProtoModule {
    bool short_frames = false;
    bool acks = true;
    int room = 2048;
    int busy_requests = 0;                // the first room requests are answered with no room
    std::function<void()> on_third_busy;  // e.g. the user presses ESC
    size_t want = 0;
    Bytes data;
    std::vector<size_t> frame_sizes;
    int room_requests = 0;

    void operator()(ModuleSide& m)
    {
        while (data.size() < want) {
            auto f = short_frames ? m.read_short(1500) : m.read_small(1500);
            if (!f || !f->good) {
                m.fail("no good frame after " + std::to_string(data.size()) + " bytes");
                return;
            }
            if (f->type == (short_frames ? SP_DC4 : SP_DC2) && f->data == Bytes{'I'}) {
                int free = ++room_requests > busy_requests ? room : 0;
                if (free == 0 && room_requests == 3 && on_third_busy)
                    on_third_busy();
                m.ack();
                if (short_frames)
                    m.send_short(SP_DC4, {0, 0, uint8_t(free), uint8_t(free >> 8)});
                else
                    m.send_small(SP_DC2, {0, uint8_t(std::min(free, 255))});
                continue;
            }
            if (acks)
                m.ack();
            frame_sizes.push_back(f->data.size());
            data.insert(data.end(), f->data.begin(), f->data.end());
        }
    }
};

TEST_F(WiresendTest, RawSendInBlocksWithProgress)
{
    Bytes content = pattern(1000);
    std::string path = file("up.DF", content);
    Bytes got;
    {
        FakeModule module(pty, [&](ModuleSide& m) { got = m.read(content.size(), 5000); });
        EXPECT_EQ(run({path, "-c3", "-b115200", "-s100"}), WS_EXIT_SENT);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_EQ(got, content);
    EXPECT_THAT(out, StartsWith("send " + path + " with 1000 bytes:     \b\b\b\b 10%\b\b\b\b 20%"));
    EXPECT_THAT(out, EndsWith("\b\b\b\b 90%\b\b\b\b100%\b\b\b\b100% ok "));
    EXPECT_EQ(pty.baud(), 115200);
    EXPECT_TRUE(pty.handshake());  // raw and by number: RTS/CTS on
}

TEST_F(WiresendTest, SmallAndShortProtocolFramesWithRoomRequests)
{
    struct Case {
        std::vector<std::string> options;
        bool short_frames;
        size_t packet;
    };
    const Case cases[] = {
        {{"-p"}, false, 64},
        {{"-p200"}, false, 200},
        {{"-p300"}, true, 300},
        {{"-p5000"}, true, 2042},
    };
    for (const Case& c : cases) {
        out.clear();
        Bytes content = pattern(4500);
        std::string path = file("up.DF", content);
        ProtoModule pm;
        pm.short_frames = c.short_frames;
        pm.want = content.size();
        {
            FakeModule module(pty, std::ref(pm));
            std::vector<std::string> args = {path, "-c3", "-b9600"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            EXPECT_EQ(run(args), WS_EXIT_SENT) << out;
            EXPECT_THAT(module.finish(), IsEmpty());
        }
        EXPECT_EQ(pm.data, content);
        ASSERT_FALSE(pm.frame_sizes.empty());
        EXPECT_EQ(pm.frame_sizes.front(), c.packet);
        EXPECT_EQ(pm.frame_sizes.size(), (content.size() + c.packet - 1) / c.packet);
        EXPECT_GE(pm.room_requests, 1);
        EXPECT_FALSE(pty.handshake());  // a protocol switches RTS/CTS off
        EXPECT_THAT(out, EndsWith("100% ok "));
    }
}

TEST_F(WiresendTest, WithoutAcknowledgesNoRoomIsAsked)
{
    Bytes content = pattern(300);
    std::string path = file("up.DF", content);
    ProtoModule pm;
    pm.acks = false;
    pm.want = content.size();
    {
        FakeModule module(pty, std::ref(pm));
        EXPECT_EQ(run({path, "-c3", "-p100", "-a0"}), WS_EXIT_SENT);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_EQ(pm.data, content);
    EXPECT_EQ(pm.room_requests, 0);
    EXPECT_EQ(pm.frame_sizes, (std::vector<size_t>{100, 100, 100}));
}

TEST_F(WiresendTest, ModuleBaudCommandPerProtocol)
{
    struct Case {
        std::vector<std::string> options;
        Bytes command;
    };
    const Case cases[] = {
        {{}, hex("1B 2B 07")},
        {{"-p"}, plain_small_frame(SP_DC1, hex("1B 2B 07"))},
        {{"-p300"}, plain_small_frame(SP_DC1, text_bytes("#XCR115200\r\n"))},
    };
    for (const Case& c : cases) {
        out.clear();
        std::string path = file("empty.DF", {});
        {
            FakeModule module(pty, ModuleScript().expect(c.command).await_baud(115200));
            std::vector<std::string> args = {path, "-c3", "-b9600", "-n115200"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            EXPECT_EQ(run(args), WS_EXIT_SENT) << out;
            EXPECT_THAT(module.finish(), IsEmpty()) << hex_of(c.command);
        }
        EXPECT_THAT(out, StartsWith("\nchange baudrate to 115200\n"));
    }
}

// A new rate the port does not take is not told to the module: the file goes at the old rate.
TEST_F(WiresendTest, ANewRateThePortDoesNotTakeIsNotTold)
{
    pc.dev.refuses_rate = [](int baud) { return baud == 115200; };
    const Bytes data = pattern(10);
    std::string path = file("up.DF", data);
    {
        FakeModule module(pty, ModuleScript().expect(data));
        EXPECT_EQ(run({path, "-c3", "-b9600", "-n115200"}), WS_EXIT_SENT) << out;
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(out, StartsWith("\nchange baudrate to 115200\ncannot change the baudrate: "));
    EXPECT_THAT(out, HasSubstr("does not take 115200 baud\n"));
    EXPECT_EQ(pty.baud(), 9600);
}

TEST_F(WiresendTest, EmptyFileIsDoneAtOnce)
{
    std::string path = file("empty.DF", {});
    EXPECT_EQ(run({path, "-c3"}), WS_EXIT_SENT);
    EXPECT_EQ(out, "send " + path + " with 0 bytes:     \b\b\b\b100% ok ");
}

TEST_F(WiresendTest, ExitStatusTellsTheOutcome)
{
    // No file name: the usage text (no key is waited for without a console).
    EXPECT_EQ(run({}), WS_EXIT_USAGE);
    EXPECT_THAT(out, StartsWith("wiresend V4.2  vom 29.03.2017\n\n"));
    EXPECT_THAT(out, EndsWith("\n Beliebige Taste druecken...\n"));
    out.clear();
    EXPECT_EQ(run({"x.DF", "-b1234"}), WS_EXIT_USAGE);
    // The message ends its line: the usage text starts one of its own.
    EXPECT_THAT(out, StartsWith("\nBaudrate 1234 is not supported !\nwiresend V4.2"));

    out.clear();
    EXPECT_EQ(run({dir / "missing.DF", "-c3"}), WS_EXIT_NO_FILE);
    EXPECT_EQ(out, "cannot open file " + dir / "missing.DF");

    out.clear();
    EXPECT_EQ(run({dir / "missing.DF", "-c9"}), WS_EXIT_NO_PORT);  // COM9 maps to nothing
    EXPECT_THAT(out, StartsWith("\nError: cannot open COM9: !"));

    // A module that never acknowledges: the send stops with the time-out message.
    out.clear();
    std::string path = file("up.DF", pattern(100));
    {
        FakeModule module(pty, [](ModuleSide& m) { m.read_burst(3000, 1500); });
        pc.timing.ack_wait = 20;  // the build waits 3 s per attempt; the test need not
        EXPECT_EQ(run({path, "-c3", "-p", "-t5"}), WS_EXIT_INCOMPLETE);
        module.stop();
    }
    EXPECT_THAT(out, EndsWith("\nTimeout CTS ?"));
}

// The port going in the middle of a send ends it at once with what happened, not with the
// time-out's words.
TEST_F(WiresendTest, APortThatGoesDuringASendIsSaidSo)
{
    const std::string path = file("big.DF", pattern(100000));
    std::atomic<bool> closed{false};
    std::thread far([&] {
        // Some of the file, then the far end stops reading and goes.
        uint8_t buf[2000];
        for (size_t got = 0; got < sizeof buf;) {
            pollfd p{pty.master_fd(), POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0)
                break;
            const ssize_t n = read(pty.master_fd(), buf + got, sizeof buf - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        pty.close_master();
        closed = true;
    });
    EXPECT_EQ(run({path, "-c3", "-b115200"}), WS_EXIT_INCOMPLETE);
    far.join();
    EXPECT_TRUE(closed.load());
    EXPECT_THAT(out, EndsWith("\n" + std::string(link_error_message(LinkError::REMOVED))));
}

// A stream of display commands: a send of it notes the line.
Bytes commands(size_t n)
{
    Bytes b;
    while (b.size() < n)
        for (char c : std::string("\x1bZL\0\0Hello\0", 10))
            b.push_back(uint8_t(c));
    return b;
}

// What the link says about the line's note stands on lines of its own: the start line that
// follows the wait for an earlier program's bytes begins a line, and the percentages after a
// note that cannot be written start a new line instead of writing over the notice's end.
TEST_F(WiresendTest, NoticesOfTheLinesNoteStandOnLinesOfTheirOwn)
{
    const Bytes content = commands(200);
    const std::string path = file("up.EEP", content);
    // An earlier program's raw send still on the line for 2.5 s more (said from 2 s on).
    std::string why;
    ASSERT_TRUE(note_earlier_send(pty, dir, 1200, 2500, &why)) << why;
    {
        FakeModule module(pty, [&](ModuleSide& m) { m.read(content.size(), 10000); });
        EXPECT_EQ(run({path, "-c3", "-b115200", "-s100"}), WS_EXIT_SENT);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(out, StartsWith("\nthe line still carries an earlier program's bytes: up to "));
    EXPECT_THAT(out,
                HasSubstr(" at 1200 baud\nsend " + path + " with 200 bytes:     \b\b\b\b 50%"));

    // No note can be written: said once the send has begun.
    out.clear();
    file("no-folder", {});
    pc.ports.notes_dir = dir / "no-folder/lines";
    {
        FakeModule module(pty, [&](ModuleSide& m) { m.read(content.size(), 10000); });
        EXPECT_EQ(run({path, "-c3", "-b115200", "-s100"}), WS_EXIT_SENT);
        EXPECT_THAT(module.finish(), IsEmpty());
    }
    EXPECT_THAT(out, StartsWith("send " + path + " with 200 bytes:     \nline notes cannot be"));
    EXPECT_THAT(out, EndsWith("next program\n 50%\b\b\b\b100%\b\b\b\b100% ok "));
}

// A write the line does not take in time gives the send up; what the line has not carried is
// dropped as after a stop, so that the far end, once it reads again, gets no more of the file
// than its side of the line held (without the drop some 18 KB).
TEST_F(WiresendTest, ASendGivenUpOnATimeOutDropsWhatTheLineHasNotCarried)
{
    const std::string path = file("big.DF", pattern(100000));
    pc.com.write_timeout_ms = 200;  // the build's is a second; the test need not wait it
    EXPECT_EQ(run({path, "-c3", "-b115200"}), WS_EXIT_INCOMPLETE);
    EXPECT_THAT(out, EndsWith("\nTimeout CTS ?"));
    ModuleSide far(pty);
    size_t got = 0;
    for (Bytes more; !(more = far.read_burst(300, 100)).empty();)
        got += more.size();
    EXPECT_LT(got, 8192u);
}

// A file of more than the port holds, to a module that takes it at 2400 baud: the writes that
// wait for room are given the line time of what is ahead of them (room comes back kilobytes
// at a time, seconds of line each), and the file goes whole, each byte once.
TEST_F(WiresendTest, AFileBeyondWhatThePortHoldsGoesWholeAtALowRate)
{
    const Bytes content = fake_upload_beyond(pty_capacity(3) + 1536);
    const std::string path = file("big.EEP", content);
    FakeEepromConfig cfg;
    cfg.rate = cfg.pace_baud = 2400;
    FakeEeprom module(pty, cfg);
    EXPECT_EQ(run({path, "-c3", "-b2400"}), WS_EXIT_SENT) << out;
    EXPECT_THAT(out, EndsWith("100% ok "));
    EXPECT_EQ(pc.written, content.size());
    module.stop();
    EXPECT_THAT(module.failures(), IsEmpty());
}

// A module busy with a long command answers the room requests with no room: the send waits
// for as long as it answers (here longer than the -t time-out, which bounds the wait of
// one answer) and ESC ends the wait, saying so.
TEST_F(WiresendTest, WaitingForRoomLastsWhileTheModuleAnswersAndEscAbortsIt)
{
    PtyPair console_pty;
    Console console;
    console.in_fd = open(console_pty.slave_path().c_str(), O_RDWR | O_NOCTTY);
    console.out_fd = console.in_fd;
    ASSERT_TRUE(con_raw_begin(console));
    struct Case {
        const char* what;
        int busy_requests;
        bool esc;
        int exit;
        const char* said;
    };
    const Case cases[] = {
        // At least 10 ms apart: 150 requests last longer than the one second -t5 allows.
        {"busy, then room", 150, false, WS_EXIT_SENT, "100% ok "},
        {"busy until ESC", 1 << 30, true, WS_EXIT_INCOMPLETE, "\naborted by ESC"},
    };
    for (const Case& c : cases) {
        out.clear();
        Bytes content = pattern(200);
        std::string path = file("up.DF", content);
        ProtoModule pm;
        pm.busy_requests = c.busy_requests;
        pm.want = content.size();
        env.keys = c.esc ? &console : nullptr;
        if (c.esc)
            pm.on_third_busy = [&] { (void)!write(console_pty.master_fd(), "\x1b", 1); };
        {
            FakeModule module(pty, std::ref(pm));
            EXPECT_EQ(run({path, "-c3", "-p", "-t5"}), c.exit) << c.what << out;
            module.stop();
        }
        EXPECT_THAT(out, EndsWith(c.said)) << c.what;
        EXPECT_EQ(pm.data.size(), c.esc ? 0u : content.size()) << c.what;
        if (c.esc) {
            EXPECT_GE(pm.room_requests, 3);
        }
    }
    con_raw_end(console);
    close(console.in_fd);
}

TEST_F(WiresendTest, RestartClosesOnlyTheConsoleTerminalAndStartsItAgain)
{
    PtyTempDir linkdir;
    LinkPtr mine = link_open(linkdir.path());
    LinkPtr theirs = link_open(linkdir.path());
    ASSERT_TRUE(mine && theirs);
    std::vector<std::string> closed;
    auto endpoint = [&](const char* cls, const char* title) {
        return link_create(*theirs, cls, title, [&closed, title](const LinkMessage& m) -> int32_t {
            if (m.kind == LINK_CTRL && m.msg == LINK_CTRL_CLOSE)
                closed.push_back(title);
            return 0;
        });
    };
    endpoint("Notes", "REZ Uvorirar - COM3: notes");  // not a console terminal
    endpoint(TERM_WINDOW_CLASS, "REZ Uvorirar - COM3: 9600 baud  [ASCII]");
    endpoint(TERM_WINDOW_CLASS, "REZ Uvorirar - COM12: 9600 baud  [ASCII]");
    std::vector<std::vector<std::string>> launched;
    env.link = mine.get();
    env.launch = [&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return ProcStart{1, {}};
    };
    std::string path = file("empty.DF", {});
    EXPECT_EQ(run({path, "-c3", "-b19200", "-p128", "-r/opt/suite/Pixterm"}), WS_EXIT_SENT);
    link_pump(*theirs, 200);
    EXPECT_EQ(closed, (std::vector<std::string>{"REZ Uvorirar - COM3: 9600 baud  [ASCII]"}));
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0],
              (std::vector<std::string>{"/opt/suite/Pixterm", "-c3", "-b19200", "-p128"}));
    EXPECT_THAT(out, StartsWith("Close REZ Uvorirar - COM3:\n"));
    EXPECT_THAT(out, HasSubstr("\nRestart REZ Uvorirar - COM3:\n"));

    // A rate message before it ends its line: the close is said on a line of its own.
    out.clear();
    EXPECT_EQ(run({path, "-c3", "-b19200", "-n7", "-r/opt/suite/Pixterm"}), WS_EXIT_SENT);
    EXPECT_THAT(out,
                StartsWith("\nNew Baudrate 7 is not supported !\nClose REZ Uvorirar - COM3:\n"));

    // No terminal on the port: nothing is closed and nothing started.
    launched.clear();
    closed.clear();
    EXPECT_EQ(run({path, "-c4", "-r"}), WS_EXIT_NO_PORT);
    EXPECT_TRUE(launched.empty());
}

TEST_F(WiresendTest, CdcPortByNameSwitchesHandshakeOffAndIgnoresTheBaudCommand)
{
    PortList list;
    list.rows.push_back(
        {PORT_KIND_CDC, 3, 0, "Zolt Programmer (COM3)", pty.slave_path(), pty.slave_path()});
    env.ports = &list;
    std::string path = file("up.DF", hex("01 02 03"));
    Bytes got;
    {
        FakeModule module(pty, [&](ModuleSide& m) { got = m.read(3, 3000); });
        EXPECT_EQ(run({path, "-c\"zolt programmer\"", "-n115200"}), WS_EXIT_SENT) << out;
        module.finish();
    }
    EXPECT_EQ(got, hex("01 02 03"));  // no baud command before the file
    EXPECT_FALSE(pty.handshake());
    EXPECT_THAT(out, ::testing::Not(HasSubstr("change baudrate")));
}

// A shell link stands for its target, whose name the start line shows.
TEST_F(WiresendTest, ShellLinkSendsItsTarget)
{
    std::string target = file("real.DF", hex("AA BB"));
    Bytes lnk(0x4C, 0);
    lnk[0] = 0x4C;
    const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    std::copy(std::begin(clsid), std::end(clsid), lnk.begin() + 4);
    lnk[20] = 2;  // link information, no ID list
    Bytes info(28, 0);
    info.insert(info.end(), target.begin(), target.end());
    info.push_back(0);
    info[0] = uint8_t(info.size());
    info[4] = 28;
    info[8] = 1;
    info[16] = 28;
    lnk.insert(lnk.end(), info.begin(), info.end());
    std::string link_path = file("shortcut.LNK", lnk);
    Bytes got;
    {
        FakeModule module(pty, [&](ModuleSide& m) { got = m.read(2, 3000); });
        EXPECT_EQ(run({link_path, "-c3"}), WS_EXIT_SENT) << out;
        module.finish();
    }
    EXPECT_EQ(got, hex("AA BB"));
    EXPECT_THAT(out, ::testing::StartsWith("send " + target + " with 2 bytes:"));
}

}  // namespace
