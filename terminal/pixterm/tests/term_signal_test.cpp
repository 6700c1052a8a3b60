// SIGTERM, SIGINT and SIGHUP end the Pixterm program in every state it waits in (menus, a
// key after an error, a prompt, the port held by a peer or gone, a silent module, a scan, a
// send the line holds back, a port whose output does not drain, a read-out): at once, with
// the exit code of a normal end and the terminal's settings as they were before it started.
// The keys that end such a wait (Esc, ALT+F4) are tried here too. Each case runs the real
// program on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>

#include "eventually.h"
#include "fake_preview.h"
#include "pty_console.h"
#include "seriallink/proto_frame.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"
#include "support/pty_small_module.h"

namespace {

const std::string PIXTERM = std::string(DMS_BIN_DIR) + "/Pixterm";

// How long the program may take to end after the signal: far more than the second it is
// meant to take, even on a loaded machine, and far less than the waits that end by themselves
// (a silent module is asked for many seconds, a scan waits seconds for each address).
constexpr std::chrono::seconds ENDS_WITHIN{10};

// A module in the small protocol that turns every frame down at once until it is told to
// fall silent; from then on it takes frames without a word, like a bus without that module.
struct FadingModule {
    std::atomic<bool> silent{false};
    std::atomic<int> unanswered{0};
    void operator()(ModuleSide& m)
    {
        while (!m.stopped()) {
            if (!m.read_small(50))
                continue;
            if (silent)
                ++unanswered;
            else
                m.nak();
        }
    }
};

// One run of Pixterm on a terminal of its own, with COM3 on a pseudo-terminal whose far end
// the test plays, and the peers a state needs.
struct PixtermRun {
    PtyTempDir dir;
    PtyPair line;
    std::unique_ptr<FakePreview> preview;
    FadingModule fading;
    std::atomic<size_t> far_end_got{0};  // what the slow reader took
    std::unique_ptr<FakeModule> module;
    std::unique_ptr<SmallModule> small;
    int lock_fd = -1;
    std::unique_ptr<PtyConsole> con;

    // COM3 is `com3` when given, else the run's own line.
    explicit PixtermRun(const std::vector<std::string>& args, const std::string& com3 = {})
    {
        std::ofstream(dir / "upload.bin") << std::string(600, 'U');
        con =
            std::make_unique<PtyConsole>(PIXTERM, args, dir.path(),
                                         std::vector<std::pair<std::string, std::string>>{
                                             {"DMS_COM3", com3.empty() ? line.slave_path() : com3},
                                             {"DMS_SYS_ROOT", dir.path()},
                                             {"DMS_PORT_TABLE", dir / "ports.ini"},
                                             {"XDG_STATE_HOME", dir / "state"},
                                             {"DMS_LINK_DIR", dir / "link"},
                                             {"DISPLAY", ""},  // no hardcopy window
                                             // The time to the end is what these tests
                                             // look at: no leak scan at exit, which takes
                                             // seconds on a loaded machine (the other
                                             // tests of the program check for leaks).
                                             {"ASAN_OPTIONS", "detect_leaks=0"},
                                         });
    }
    ~PixtermRun()
    {
        con.reset();
        if (lock_fd >= 0)
            close(lock_fd);
    }
    PixtermRun(const PixtermRun&) = delete;
    PixtermRun& operator=(const PixtermRun&) = delete;

    // Reads what the program shows until cond holds (true) or its terminal closes.
    bool until(const std::function<bool()>& cond)
    {
        bool open = true;
        return eventually([&] { return cond() || !open; }, EVENTUALLY_DEADLINE,
                          [&] { open = con->read_some(20); }) &&
               cond();
    }
    bool shows(const std::string& text)
    {
        return until([&] { return con->seen.find(text) != std::string::npos; });
    }
    // Types keys, then reads until text shows.
    bool press(const std::string& keys, const std::string& text)
    {
        con->type(keys);
        return shows(text);
    }
    // The module sends text; true once it shows.
    bool module_sends(const std::string& text)
    {
        (void)!write(line.master_fd(), text.data(), text.size());
        return shows(text);
    }
    void start_fading_module() { module = std::make_unique<FakeModule>(line, std::ref(fading)); }
    // A far end that takes the line's bytes slowly, so that a long send is held back by the
    // line most of the time and lasts minutes.
    void start_slow_reader()
    {
        module = std::make_unique<FakeModule>(line, [this](ModuleSide& m) {
            while (!m.stopped()) {
                m.sleep_ms(20);
                far_end_got += m.read(256, 1).size();
            }
        });
    }
    // Fills the line's buffer towards the far end, which reads nothing: the port's output
    // does not drain.
    void fill_line()
    {
        const int fd = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        termios raw{};
        tcgetattr(fd, &raw);
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
        const std::string junk(1024, 'J');
        while (write(fd, junk.data(), junk.size()) > 0) {
        }
        close(fd);
    }
    // What the far end still finds on the line, read until it has been quiet for a moment:
    // after a stop the line holds none of the stopped send but what a pseudo-terminal keeps
    // in its reader's buffer (at most 4095 bytes), which no flush reaches, and a piece of the
    // last write that may be on its way (without the drop it finds some 20 KB).
    size_t line_left()
    {
        size_t n = 0;
        uint8_t buf[4096];
        pollfd p{line.master_fd(), POLLIN, 0};
        while (poll(&p, 1, 300) > 0) {
            const ssize_t got = read(line.master_fd(), buf, sizeof buf);
            if (got <= 0)
                break;
            n += size_t(got);
        }
        return n;
    }
    // Writes a file of n bytes into the program's directory.
    void file(const std::string& name, size_t n)
    {
        std::ofstream(dir / name, std::ios::binary) << std::string(n, 'B');
    }
    // The fading module falls silent; true once it has left a frame unanswered.
    bool goes_unanswered()
    {
        fading.silent = true;
        return until([&] { return fading.unanswered > 0; });
    }
    // Holds the port as another program does (Pixterm cannot open it then).
    bool hold_port()
    {
        lock_fd = open(line.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return lock_fd >= 0 && flock(lock_fd, LOCK_EX | LOCK_NB) == 0;
    }
};

constexpr const char* HELP_LINE = "F1=$01";
constexpr const char* ASKING_NAME = "for its name (Esc = go on without it, ALT+F4 = EXIT)";
const std::string ESC = "\x1b", ALT_F4 = "\x1b[1;3S";
constexpr size_t BIG_FILE = 2u << 20;  // at the slow reader's pace, minutes of sending
const std::string CTRL_F1 = "\x1b[1;5P", CTRL_F7 = "\x1b[18;5~", CTRL_F8 = "\x1b[19;5~",
                  CTRL_F9 = "\x1b[20;5~", CTRL_F10 = "\x1b[21;5~";

struct WaitingState {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(PixtermRun&)> reach;       // brings the program there; true once it shows it
    std::function<void(PixtermRun&)> ended = {};  // checks what it left behind
};

const std::vector<WaitingState>& waiting_states()
{
    static const std::vector<WaitingState> states = {
        {"DestinationMenu",
         {},
         [](PixtermRun& r) {
             return r.shows("choose destination for LCD terminal (ALT+F4 = EXIT)");
         }},
        {"BaudMenu",
         {"-c3"},
         [](PixtermRun& r) { return r.shows("choose a baudrate (ALT+F4 = EXIT)"); }},
        {"KeyAfterUnknownPort",
         {"-c98"},
         [](PixtermRun& r) {
             return r.shows("Error: cannot open COM98!") && r.shows("press any key...");
         }},
        {"KeyAfterFailedOpen",
         {"-c9", "-b19200"},
         [](PixtermRun& r) {
             return r.shows("Error: cannot open COM9!") && r.shows("press any key...");
         }},
        {"Connected", {"-c3", "-b19200"}, [](PixtermRun& r) { return r.shows(HELP_LINE); }},
        {"PromptWhileCapturing",
         {"-c3", "-b19200"},
         [](PixtermRun& r) {
             return r.shows(HELP_LINE) && r.press(CTRL_F10, "Capture to File...: ") &&
                    r.press("capture.bin\r", "Capture all incoming Bytes to File 'capture.bin'") &&
                    r.module_sends("from the module") && r.press(CTRL_F9, "Choose File to send: ");
         },
         [](PixtermRun& r) {
             std::ifstream f(r.dir / "capture.bin", std::ios::binary);
             EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "from the module")
                 << "the capture file was not closed";
         }},
        {"PortClaimedByPeer",
         {"-c3", "-b19200"},
         [](PixtermRun& r) {
             if (!r.shows(HELP_LINE))
                 return false;
             r.preview = std::make_unique<FakePreview>(r.dir, INT_MAX);
             return r.shows("COM3: closed for Hardcopy");
         }},
        {"PortHeldAfterHandOver",
         {"-c3", "-b19200"},
         [](PixtermRun& r) {
             if (!r.shows(HELP_LINE))
                 return false;
             r.preview = std::make_unique<FakePreview>(r.dir, INT_MAX);
             if (!r.shows("COM3: closed for Hardcopy") || !r.hold_port())
                 return false;
             r.preview->yes = 0;  // lets go, but the port is not free
             return r.shows("waiting for COM3 ...");
         }},
        {"AdapterPulled",
         {"-c3", "-b19200"},
         [](PixtermRun& r) {
             if (!r.shows(HELP_LINE))
                 return false;
             r.line.close_master();
             return r.shows("COM3: disconnected");
         }},
        {"SilentModuleAtStart",
         {"-c3", "-b19200", "-p64"},
         [](PixtermRun& r) {
             r.start_fading_module();
             return r.goes_unanswered();  // the question for the module's name
         }},
        {"Rs485Scan",
         {"-c3", "-b19200", "-p64"},
         [](PixtermRun& r) {
             r.start_fading_module();
             return r.shows(HELP_LINE) && r.press(CTRL_F7, "Scanning RS485 Addresses") &&
                    r.goes_unanswered();  // an address that does not answer
         }},
        {"FileSend",
         {"-c3", "-b19200", "-p64"},
         [](PixtermRun& r) {
             r.start_fading_module();
             if (!r.shows(HELP_LINE) || !r.press(CTRL_F9, "Choose File to send: "))
                 return false;
             r.fading.silent = true;
             return r.press("upload.bin\r", "send upload.bin with 600 bytes:");
         }},
        {"HeldBackRawSend",
         {"-c3", "-b115200", "-p"},
         [](PixtermRun& r) {
             r.file("big.bin", BIG_FILE);
             r.start_slow_reader();
             if (!r.shows(HELP_LINE) || !r.press(CTRL_F9, "Choose File to send: ") ||
                 !r.press("big.bin\r", "send big.bin with 2097152 bytes:") || !r.shows("  1%"))
                 return false;
             r.module.reset();  // the far end stops reading: the line fills up
             return true;
         },
         [](PixtermRun& r) {
             EXPECT_LT(r.line_left(), 8192u) << "the stopped send's bytes still went out";
         }},
        {"HeldBackSmallProtocolSend",
         {"-c3", "-b115200", "-p64"},
         [](PixtermRun& r) {
             r.file("big.bin", BIG_FILE);
             r.small = std::make_unique<SmallModule>(r.line);
             r.small->set_line_rate(1200);  // every frame waits for its acknowledge
             return r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
                    r.press("big.bin\r", "send big.bin with 2097152 bytes:");
         }},
        {"UndrainedPort",
         {"-c3", "-b115200", "-p64"},
         [](PixtermRun& r) {
             r.fill_line();
             return r.shows(ASKING_NAME) && r.press(ESC, HELP_LINE);
         }},
        {"UndrainedPortSend",
         {"-c3", "-b115200", "-p64"},
         [](PixtermRun& r) {
             r.fill_line();
             return r.shows(ASKING_NAME) && r.press(ESC, HELP_LINE) &&
                    r.press(CTRL_F9, "Choose File to send: ") &&
                    r.press("upload.bin\r", "send upload.bin with 600 bytes:");
         },
         [](PixtermRun& r) {
             EXPECT_EQ(r.con->seen.find("Timeout"), std::string::npos)
                 << "the send ended by its own time-out, not on the signal\n"
                 << r.con->seen;
         }},
        {"StartUpWaitForTheModule",
         {"-c3", "-b115200", "-p64"},
         [](PixtermRun& r) { return r.shows(ASKING_NAME); }},
        {"HardcopyReadOut",
         {"-c3", "-b115200"},
         [](PixtermRun& r) {
             if (!r.shows(HELP_LINE))
                 return false;
             Bytes part = hex("F0 80");  // 240 x 128: ten of its rows, then nothing more
             part.resize(part.size() + 10 * 240 / 8, 0xAA);
             r.module = std::make_unique<FakeModule>(r.line, ModuleScript()
                                                                 .expect(hex("1B 3F"))
                                                                 .reply(hex("F0 80 48"))
                                                                 .expect(hex("1B 48 00 00 EF 7F"))
                                                                 .reply(part));
             return r.press(CTRL_F1, "row 10 of 128");
         }},
    };
    return states;
}

const char* signal_name(int sig)
{
    return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
}

class PixtermSignal : public ::testing::TestWithParam<std::tuple<size_t, int>> {};

TEST_P(PixtermSignal, EndsAtOnceWithItsTerminalRestored)
{
    const WaitingState& state = waiting_states()[std::get<0>(GetParam())];
    const int sig = std::get<1>(GetParam());
    const termios before = pty_fresh_settings();
    PixtermRun r(state.args);
    ASSERT_TRUE(state.reach(r)) << r.con->seen;
    EXPECT_FALSE(pty_same_settings(r.con->settings(), before)) << "not raw while it waits";

    kill(r.con->pid, sig);
    const int status = r.con->wait_status(ENDS_WITHIN);
    ASSERT_NE(status, -1) << "still running " << ENDS_WITHIN.count() << " s after the signal\n"
                          << r.con->seen;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << r.con->seen;
    EXPECT_TRUE(pty_same_settings(r.con->settings(), before));
    // Pasting and the scrolling region are put back where the main loop had set them.
    const std::string& seen = r.con->seen;
    const size_t pasting = seen.rfind("\x1b[?2004h");
    if (pasting != std::string::npos) {
        EXPECT_NE(seen.find("\x1b[?2004l\x1b[r", pasting), std::string::npos) << seen;
    }
    if (state.ended)
        state.ended(r);
}

INSTANTIATE_TEST_SUITE_P(States, PixtermSignal,
                         ::testing::Combine(::testing::Range(size_t(0), waiting_states().size()),
                                            ::testing::Values(SIGTERM, SIGINT, SIGHUP)),
                         [](const ::testing::TestParamInfo<std::tuple<size_t, int>>& info) {
                             return std::string(waiting_states()[std::get<0>(info.param)].name) +
                                    "_" + signal_name(std::get<1>(info.param));
                         });

// Esc ends a send the line holds back, or the wait for the module's name at start, and the
// program goes on; ALT+F4 ends the program there as it does in the main loop.
struct StopKeyCase {
    const char* name;
    std::vector<std::string> args;
    std::function<bool(PixtermRun&)> reach;
    std::string key;
    const char* then;         // what the program shows next as it goes on; nullptr: it ends
    bool drops_rest = false;  // a send whose rest the line does not carry after the stop
};

const std::vector<StopKeyCase>& stop_key_cases()
{
    static const auto held_back_send = [](PixtermRun& r) {
        r.file("big.bin", BIG_FILE);
        r.start_slow_reader();
        return r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
               r.press("big.bin\r", "send big.bin with 2097152 bytes:") && r.shows("  1%");
    };
    static const auto start_up_wait = [](PixtermRun& r) { return r.shows(ASKING_NAME); };
    static const std::vector<StopKeyCase> cases = {
        {"EscDuringASend",
         {"-c3", "-b115200", "-p"},
         held_back_send,
         ESC,
         "send stopped after ",
         true},
        {"AltF4DuringASend", {"-c3", "-b115200", "-p"}, held_back_send, ALT_F4, nullptr, true},
        {"EscAtStartUp", {"-c3", "-b115200", "-p64"}, start_up_wait, ESC, HELP_LINE},
        {"AltF4AtStartUp", {"-c3", "-b115200", "-p64"}, start_up_wait, ALT_F4, nullptr},
    };
    return cases;
}

class PixtermStopKey : public ::testing::TestWithParam<size_t> {};

TEST_P(PixtermStopKey, EndsTheWaitAndSaysSo)
{
    const StopKeyCase& c = stop_key_cases()[GetParam()];
    const termios before = pty_fresh_settings();
    PixtermRun r(c.args);
    ASSERT_TRUE(c.reach(r)) << r.con->seen;
    if (c.drops_rest)
        r.module.reset();  // the far end stops reading: the line fills up
    const size_t reached = r.con->seen.size();
    if (c.then) {
        ASSERT_TRUE(r.press(c.key, c.then)) << r.con->seen;
        EXPECT_EQ(r.con->seen.find("Timeout", reached), std::string::npos) << r.con->seen;
        kill(r.con->pid, SIGTERM);  // the main loop may be asking a silent module
    } else {
        r.con->type(c.key);
    }
    const int status = r.con->wait_status(ENDS_WITHIN);
    ASSERT_NE(status, -1) << "still running\n" << r.con->seen;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << r.con->seen;
    EXPECT_TRUE(pty_same_settings(r.con->settings(), before));
    if (c.drops_rest) {
        const size_t left = r.line_left();
        EXPECT_LT(left, 8192u) << "the stopped send's bytes still went out";
        // The count the stop names is no more than the far end got: what the line dropped, or
        // may have dropped, is not counted.
        const size_t at = r.con->seen.find("send stopped after ");
        if (at != std::string::npos) {
            const size_t counted = std::stoul(r.con->seen.substr(at + 19));
            EXPECT_LE(counted, r.far_end_got.load() + left) << r.con->seen;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PixtermStopKey, ::testing::Range(size_t(0), stop_key_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(stop_key_cases()[info.param].name);
                         });

// A module that never answers; it notes the frames it is sent.
struct ListeningModule {
    mutable std::mutex mu;
    std::vector<ModuleSide::Frame> frames;
    void operator()(ModuleSide& m)
    {
        while (!m.stopped())
            if (auto f = m.read_small(50)) {
                std::lock_guard lock(mu);
                frames.push_back(*f);
            }
    }
    int count(uint8_t type, const Bytes& data) const
    {
        std::lock_guard lock(mu);
        int n = 0;
        for (const ModuleSide::Frame& f : frames)
            n += f.type == type && f.data == data;
        return n;
    }
};

// A key typed while the main loop asks a silent module for its output ends the asking and is
// handled as a key: the prompt comes, the byte goes to the module, the program ends, each
// before the module has been asked a third time (one fetch asks three times, the time-out of
// five seconds apart).
struct FetchKeyCase {
    const char* name;
    std::string key;
    std::function<bool(PixtermRun&, ListeningModule&)> acted;
};

const std::vector<FetchKeyCase>& fetch_key_cases()
{
    static const std::vector<FetchKeyCase> cases = {
        {"CtrlF9ShowsThePrompt", CTRL_F9,
         [](PixtermRun& r, ListeningModule&) { return r.shows("Choose File to send: "); }},
        {"EscGoesToTheModule", ESC,
         [](PixtermRun& r, ListeningModule& m) {
             return r.until([&] { return m.count(SP_DC1, {0x1B}) > 0; });
         }},
        {"AltF4EndsTheProgram", ALT_F4,
         [](PixtermRun& r, ListeningModule&) {
             const int status = r.con->wait_status(ENDS_WITHIN);
             return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
         }},
    };
    return cases;
}

class PixtermFetchKey : public ::testing::TestWithParam<size_t> {};

TEST_P(PixtermFetchKey, ActsBeforeTheSilentModuleIsAskedAgain)
{
    const FetchKeyCase& c = fetch_key_cases()[GetParam()];
    const Bytes fetch{'S'};
    ListeningModule listening;
    PixtermRun r({"-c3", "-b115200", "-p64"});
    r.module = std::make_unique<FakeModule>(r.line, std::ref(listening));
    ASSERT_TRUE(r.shows(ASKING_NAME) && r.press(ESC, HELP_LINE)) << r.con->seen;
    ASSERT_TRUE(r.until([&] { return listening.count(SP_DC2, fetch) > 0; })) << r.con->seen;
    r.con->type(c.key);
    ASSERT_TRUE(c.acted(r, listening)) << r.con->seen;
    EXPECT_LT(listening.count(SP_DC2, fetch), 3) << "the key waited for the whole fetch";
    if (r.con->pid > 0) {
        kill(r.con->pid, SIGTERM);
        EXPECT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PixtermFetchKey,
                         ::testing::Range(size_t(0), fetch_key_cases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return std::string(fetch_key_cases()[info.param].name);
                         });

// ALT+F4 after a raw send that finished is a normal end: the far end gets every byte of the
// send, also when it reads them only after the program ended.
TEST(PixtermStops, AltF4AfterAFinishedRawSendDeliversEveryByte)
{
    PixtermRun r({"-c3", "-b115200", "-p"});
    std::string sent(12000, ' ');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = char('A' + i % 23);
    std::ofstream(r.dir / "out.bin", std::ios::binary) << sent;
    ASSERT_TRUE(r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
                r.press("out.bin\r", "100% ok"))
        << r.con->seen;
    r.con->type(ALT_F4);
    const int status = r.con->wait_status(ENDS_WITHIN);
    ASSERT_NE(status, -1) << r.con->seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.con->seen;
    std::string got;
    eventually([&] { return got.size() >= sent.size(); }, EVENTUALLY_DEADLINE,
               [&] {
                   char buf[4096];
                   pollfd p{r.line.master_fd(), POLLIN, 0};
                   if (poll(&p, 1, 20) > 0) {
                       const ssize_t n = read(r.line.master_fd(), buf, sizeof buf);
                       if (n > 0)
                           got.append(buf, size_t(n));
                   }
               });
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "the bytes differ";
}

// A module of the newest series on the small protocol, until stopped: a data frame is handed
// to before_ack, acknowledged, then handed to taken (its answer to "#XIV0\n" names it
// Marvex-T); requests are answered: 'G' (it is of the newest series), 'S' with its output,
// 'P' with packets of 64, 'I' with room for 255.
void marvex_serve(ModuleSide& m, const std::function<void(const Bytes&)>& before_ack,
                  const std::function<void(const Bytes&)>& taken)
{
    Bytes out;
    while (!m.stopped()) {
        auto f = m.read_small(50);
        if (!f)
            continue;
        if (!f->good || f->data.empty()) {
            m.nak();
            continue;
        }
        if (f->type == SP_DC1) {
            before_ack(f->data);
            m.ack();
            taken(f->data);
            if (f->data == text_bytes("#XIV0\n"))
                out = text_bytes(std::string("XIV0Marvex-T\0", 13));
            continue;
        }
        m.ack();
        switch (f->data[0]) {
        case 'G': m.send_small(SP_DC2, {1}); break;
        case 'S':
            m.send_small(SP_DC1, out);
            out.clear();
            break;
        case 'P': m.send_small(SP_DC2, {64, 1, 0}); break;
        case 'I': m.send_small(SP_DC2, {0, 255}); break;
        default: break;
        }
    }
}

// A module of the newest series that takes a file's data slowly (a packet every 20 ms once
// the file is opened), as on a slow line: an upload lasts many seconds. It notes all data.
struct SlowMarvex {
    mutable std::mutex mu;
    std::string data;  // of every data frame taken, in order
    void operator()(ModuleSide& m)
    {
        marvex_serve(
            m,
            [&](const Bytes&) {
                if (received().find("#FWD") != std::string::npos)
                    m.sleep_ms(20);
            },
            [&](const Bytes& d) {
                std::lock_guard lock(mu);
                data.append(d.begin(), d.end());
            });
    }
    std::string received() const
    {
        std::lock_guard lock(mu);
        return data;
    }
};

// Esc during a macro upload stops it: the console says so, and the module is sent neither the
// closing of the file nor the start of the macro (which would run the part it got). ALT+F4
// then ends the fill of the file's rest at once (at this module's pace it would take longer
// than the program is given to end).
TEST(PixtermStops, AStoppedMacroUploadIsNeitherClosedNorStarted)
{
    PixtermRun r({"-c3", "-b115200", "-p64"});
    r.file("big.QMC", 65536);
    SlowMarvex marvex;
    r.module = std::make_unique<FakeModule>(r.line, std::ref(marvex));
    ASSERT_TRUE(r.shows(HELP_LINE) && r.shows("Marvex-T") &&
                r.press(CTRL_F9, "Choose File to send: ") &&
                r.press("big.QMC\r", "Create file on SDcard: </_temp/big.qmc>"))
        << r.con->seen;
    ASSERT_TRUE(r.until([&] { return marvex.received().find("BBBBBBBB") != std::string::npos; }))
        << r.con->seen;
    r.con->type(ESC);
    ASSERT_TRUE(r.shows("upload stopped")) << r.con->seen;
    EXPECT_NE(r.con->seen.find("send stopped after "), std::string::npos) << r.con->seen;
    r.con->type(ALT_F4);
    ASSERT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;
    EXPECT_EQ(r.con->seen.find("Start macro"), std::string::npos) << r.con->seen;
    const std::string got = marvex.received();
    EXPECT_EQ(got.find("#FWC"), std::string::npos) << "the file was closed";
    EXPECT_EQ(got.find("#MRN"), std::string::npos) << "the macro was started";
    EXPECT_LT(got.size(), 65536u) << "the whole file went";
}

// A module in the small protocol that holds the acknowledge of one packet of a file (the
// `hold`-th data frame of 'B's) until the test lets it go; it counts the file's bytes it took.
struct HoldingModule {
    int hold = 3;
    std::atomic<bool> holding{false}, release{false};
    std::atomic<size_t> taken{0};
    void operator()(ModuleSide& m)
    {
        int packets = 0;
        while (!m.stopped()) {
            auto f = m.read_small(50);
            if (!f)
                continue;
            if (f->type == SP_DC1 && f->good && !f->data.empty() && f->data[0] == 'B') {
                if (++packets == hold) {
                    holding = true;
                    while (!release && !m.stopped())
                        m.sleep_ms(5);
                }
                // Counted before it is acknowledged: once the program has the acknowledge,
                // the count holds the packet.
                taken += f->data.size();
                m.ack();
                continue;
            }
            m.ack();
            if (f->type != SP_DC2 || f->data.empty())
                continue;
            switch (f->data[0]) {
            case 'S': m.send_small(SP_DC1, {}); break;
            case 'P': m.send_small(SP_DC2, {64, 1, 0}); break;
            case 'I': m.send_small(SP_DC2, {0, 255}); break;
            default: break;  // 'G' unanswered: not the newest series
            }
        }
    }
};

// Esc while the module is to acknowledge a packet of a file: the key is answered at once
// ("send stopped"), the packet's acknowledge is still awaited, and the count that follows is
// what the module took, that packet included. Nothing more of the file goes.
TEST(PixtermStops, EscDuringAPacketsWaitIsAnsweredAtOnceAndCountsWhatTheModuleTook)
{
    PixtermRun r({"-c3", "-b115200", "-p64"});
    r.file("big.bin", 65536);
    HoldingModule module;
    r.module = std::make_unique<FakeModule>(r.line, std::ref(module));
    ASSERT_TRUE(r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
                r.press("big.bin\r", "send big.bin with 65536 bytes:"))
        << r.con->seen;
    ASSERT_TRUE(r.until([&] { return module.holding.load(); })) << r.con->seen;
    ASSERT_TRUE(r.press(ESC, "\nsend stopped")) << r.con->seen;
    EXPECT_EQ(module.taken.load(), 128u);  // answered before the packet in flight settled
    module.release = true;
    ASSERT_TRUE(r.shows("\nsend stopped after 192 of 65536 bytes")) << r.con->seen;
    EXPECT_EQ(module.taken.load(), 192u);
    r.con->type(ALT_F4);
    ASSERT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;
    EXPECT_EQ(module.taken.load(), 192u);
}

const std::string F12 = "\x1b[24~";

// Types F12 now and then until the help line it brings shows after `from` in what the program
// showed: the program is back in its loop (keys typed while it completes a stopped send are
// dropped). True once it shows.
bool back_in_loop(PixtermRun& r, size_t from)
{
    int polls = 0;
    return r.until([&] {
        if (polls++ % 10 == 0)
            r.con->type(F12);
        return r.con->seen.find("SHIFT+ F1-F4", from) != std::string::npos ||
               r.con->seen.find("CTRL+F1/F2", from) != std::string::npos ||
               r.con->seen.find("ALT+ ", from) != std::string::npos;
    });
}

// Esc in the middle of an upload file, raw or in the small protocol: the count is what the
// module took, and once the record the module was left in is completed, it answers the next
// program's identification and the same upload programs it byte for byte.
TEST(PixtermStops, AStoppedUploadLeavesTheModuleReadyForTheNextProgramming)
{
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    const Bytes image = fake_misleading_image(120 * 256);  // more than the line holds
    const Bytes upload = fake_upload(image);
    const std::string size = std::to_string(upload.size());
    for (bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        PixtermRun r(small ? std::vector<std::string>{"-c3", "-b115200", "-p64"}
                           : std::vector<std::string>{"-c3", "-b115200"});
        std::ofstream(r.dir / "up.EEP", std::ios::binary)
            .write(reinterpret_cast<const char*>(upload.data()), std::streamsize(upload.size()));
        FakeEepromConfig cfg;
        cfg.small = small;
        cfg.ident = ident;
        cfg.hold_after = 2000;  // then it reads nothing until released: the send is held up
        FakeEeprom module(r.line, cfg);
        ASSERT_TRUE(r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
                    r.press("up.EEP\r", "send up.EEP with " + size + " bytes:"))
            << r.con->seen;
        ASSERT_TRUE(eventually([&] { return module.holding(); }));
        ASSERT_TRUE(r.press(ESC, "\nsend stopped")) << r.con->seen;
        module.release();
        ASSERT_TRUE(r.shows(" of " + size + " bytes")) << r.con->seen;
        EXPECT_EQ(r.con->seen.find("100% ok"), std::string::npos) << r.con->seen;
        ASSERT_TRUE(back_in_loop(r, r.con->seen.size())) << r.con->seen;
        r.con->type(ALT_F4);
        ASSERT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;
        EXPECT_TRUE(fake_next_programming(r.line, r.dir, module, ident, upload, image, small));
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

// How an upload's send is ended: a signal, the program's terminal closing (it hangs up),
// SIGKILL, or ALT+F4.
struct OutsideEnd {
    const char* name;
    int sig;  // 0: the terminal closes; -1: ALT+F4 is typed
    bool small = false;
    bool esc_first = false;  // Esc stopped the send before, and the fill has gone
};

void PrintTo(const OutsideEnd& c, std::ostream* os)
{
    *os << c.name;
}

class PixtermUploadEnd : public ::testing::TestWithParam<OutsideEnd> {};

// A module that stops reading in the middle of an upload file (the line full, the send held
// back) when the send is ended so (or once Esc has stopped it): the program ends, and what it
// leaves (a fill that went, or the line's note) lets the next programming program the module at
// once. The module reads on only after the program has ended, so that a fill the program dropped as
// it closed the port never reaches it; in the small protocol it reads on once the stop was said, so
// that the fill's frames are acknowledged.
TEST_P(PixtermUploadEnd, LeavesTheModuleReadyForTheNextProgramming)
{
    const OutsideEnd& c = GetParam();
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    const Bytes image = fake_misleading_image(120 * 256);  // more than the line holds
    const Bytes upload = fake_upload(image);
    const std::string size = std::to_string(upload.size());
    PixtermRun r(c.small ? std::vector<std::string>{"-c3", "-b115200", "-p64"}
                         : std::vector<std::string>{"-c3", "-b115200"});
    std::ofstream(r.dir / "up.EEP", std::ios::binary)
        .write(reinterpret_cast<const char*>(upload.data()), std::streamsize(upload.size()));
    FakeEepromConfig cfg;
    cfg.small = c.small;
    cfg.ident = ident;
    cfg.pace_baud = 115200;
    cfg.hold_after = 2000;
    FakeEeprom module(r.line, cfg);
    ASSERT_TRUE(r.shows(HELP_LINE) && r.press(CTRL_F9, "Choose File to send: ") &&
                r.press("up.EEP\r", "send up.EEP with " + size + " bytes:"))
        << r.con->seen;
    ASSERT_TRUE(eventually([&] { return module.holding(); }));
    if (c.esc_first) {
        ASSERT_TRUE(r.press(ESC, " of " + size + " bytes")) << r.con->seen;
        ASSERT_TRUE(back_in_loop(r, r.con->seen.size())) << r.con->seen;
    }
    if (c.sig > 0) {
        kill(r.con->pid, c.sig);
    } else if (c.sig < 0) {
        r.con->type(ALT_F4);
    } else {
        close(r.con->fd);
        r.con->fd = -1;
    }
    if (c.small) {
        ASSERT_TRUE(r.shows("\nsend stopped")) << r.con->seen;
        module.release();
    }
    const int status = r.con->wait_status(ENDS_WITHIN);
    ASSERT_NE(status, -1) << r.con->seen;
    if (c.sig == SIGKILL) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << r.con->seen;
    }
    module.release();
    EXPECT_TRUE(fake_next_programming(r.line, r.dir, module, ident, upload, image, c.small));
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ends, PixtermUploadEnd,
                         ::testing::Values(OutsideEnd{"SIGTERM", SIGTERM},
                                           OutsideEnd{"SIGHUP", SIGHUP},
                                           OutsideEnd{"SIGINT", SIGINT},
                                           OutsideEnd{"TerminalClosed", 0},
                                           OutsideEnd{"SIGKILL", SIGKILL}, OutsideEnd{"AltF4", -1},
                                           OutsideEnd{"EscThenSIGHUP", SIGHUP, false, true},
                                           OutsideEnd{"SmallProtocolSIGTERM", SIGTERM, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A module of the newest series that writes files to its card: after "#FWD", a length and ','
// that many bytes are the file's, whatever they are. It holds the acknowledge of the third
// packet of a file's data until released, and notes the files and what came besides them.
struct CardModule {
    std::atomic<bool> holding{false}, release{false};
    mutable std::mutex mu;
    std::vector<std::string> files;  // the bytes each file write took
    std::string commands;            // the rest
    size_t wanted = 0;               // bytes the file write under way still takes
    int file_packets = 0;

    void operator()(ModuleSide& m)
    {
        marvex_serve(
            m,
            [&](const Bytes&) {
                if (writing() && ++file_packets == 3) {
                    holding = true;
                    while (!release && !m.stopped())
                        m.sleep_ms(5);
                }
            },
            [&](const Bytes& d) { take(d); });
    }
    bool writing() const
    {
        std::lock_guard lock(mu);
        return wanted > 0;
    }
    void take(const Bytes& data)
    {
        std::lock_guard lock(mu);
        for (uint8_t b : data) {
            if (wanted > 0) {
                files.back().push_back(char(b));
                --wanted;
                continue;
            }
            commands.push_back(char(b));
            const size_t at = commands.rfind("#FWD");
            if (b != ',' || at == std::string::npos)
                continue;
            const std::string n = commands.substr(at + 4, commands.size() - at - 5);
            if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos) {
                wanted = std::stoul(n);
                files.emplace_back();
            }
        }
    }
};

// Uploads demo.QMC (4096 bytes) to the card module, which holds the file's third packet: true
// once it does.
bool upload_held(PixtermRun& r, CardModule& card)
{
    r.file("demo.QMC", 4096);
    r.module = std::make_unique<FakeModule>(r.line, std::ref(card));
    return r.shows(HELP_LINE) && r.shows("Marvex-T") && r.press(CTRL_F9, "Choose File to send: ") &&
           r.press("demo.QMC\r", "Create file on SDcard: </_temp/demo.qmc>") &&
           r.until([&] { return card.holding.load(); });
}

// Esc in the middle of a macro upload to the card: the file is neither closed nor started, and
// the rest of its bytes is filled in, so that the module takes the next upload as commands:
// sent again, the file is written whole and started.
TEST(PixtermStops, AStoppedMacroUploadLeavesTheModuleReadyForTheNextUpload)
{
    CardModule card;  // outlives the run, whose module plays it
    PixtermRun r({"-c3", "-b115200", "-p64"});
    ASSERT_TRUE(upload_held(r, card)) << r.con->seen;
    ASSERT_TRUE(r.press(ESC, "\nsend stopped")) << r.con->seen;
    card.release = true;  // the packet in flight settles: it counts
    ASSERT_TRUE(r.shows("send stopped after 192 of 4096 bytes\r\nupload stopped: the module's "
                        "file </_temp/demo.qmc> is incomplete and was not started"))
        << r.con->seen;
    // CTRL+F8 sends it again once Pixterm is back in its loop.
    const size_t stopped_at = r.con->seen.size();
    int polls = 0;
    ASSERT_TRUE(r.until([&] {
        if (r.con->seen.find("Create file on SDcard", stopped_at) != std::string::npos)
            return true;
        if (polls++ % 10 == 0)
            r.con->type(CTRL_F8);
        return false;
    })) << r.con->seen;
    ASSERT_TRUE(r.shows("Start macro </_temp/demo.qmc>")) << r.con->seen;
    r.con->type(ALT_F4);
    ASSERT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;

    std::lock_guard lock(card.mu);
    ASSERT_EQ(card.files.size(), 2u);
    const std::string& cut = card.files[0];
    const size_t took = cut.find_first_not_of('B');
    ASSERT_NE(took, std::string::npos);
    EXPECT_EQ(took, 3u * 64);
    EXPECT_EQ(cut, std::string(took, 'B') + std::string(4096 - took, '\xFF'));
    EXPECT_EQ(card.files[1], std::string(4096, 'B'));
    EXPECT_EQ(card.commands.find("#FWC"), card.commands.rfind("#FWC"));
    EXPECT_NE(card.commands.find("#MRN</_temp/demo.qmc>"), std::string::npos);
}

// A signal stops a macro upload; the fill that completes the file for the module then waits
// for acknowledges that do not come, and a second signal ends it at once: the program ends by
// that signal, its terminal as it was.
TEST(PixtermStops, ASecondSignalEndsTheFillAfterAStop)
{
    const termios before = pty_fresh_settings();
    CardModule card;                          // never released: it acknowledges nothing more
    PixtermRun r({"-c3", "-b9600", "-p64"});  // a slow line: the fill may take seconds
    ASSERT_TRUE(upload_held(r, card)) << r.con->seen;
    kill(r.con->pid, SIGTERM);
    ASSERT_TRUE(r.shows("is incomplete and was not started")) << r.con->seen;
    kill(r.con->pid, SIGTERM);
    const int status = r.con->wait_status(ENDS_WITHIN);
    ASSERT_NE(status, -1) << r.con->seen;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(pty_same_settings(r.con->settings(), before));
}

// A port that has gone is not found again in a pseudo-terminal that got its name since: the
// line it was has gone for good, and the new one is another program's. Pixterm stays
// disconnected and leaves that line alone.
TEST(PixtermStops, ALostPseudoTerminalIsNotFoundAgainInOneThatGotItsName)
{
    auto gone = std::make_unique<PtyPair>();
    const std::string name = gone->slave_path();
    PixtermRun r({"-c3", "-b115200"}, name);
    ASSERT_TRUE(r.shows("COM3: 115200 baud") && r.shows(HELP_LINE)) << r.con->seen;
    // The line goes; another program then makes pseudo-terminals.
    ASSERT_TRUE(await_stamp_after(name));
    gone.reset();
    ASSERT_TRUE(r.shows("COM3: disconnected")) << r.con->seen;
    std::vector<std::unique_ptr<PtyPair>> others;
    if (!pty_make_named(name, others))
        GTEST_SKIP() << "no new pseudo-terminal got the name " << name;
    const size_t seen = r.con->seen.size();
    // Pixterm looks for its port every 100 ms: ten looks.
    EXPECT_TRUE(
        holds_throughout([&] { return r.con->seen.find("115200 baud", seen) == std::string::npos; },
                         std::chrono::milliseconds(1000), [&] { r.con->read_some(20); }))
        << r.con->seen;
    const int fd = open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "Pixterm holds the other program's line";
    close(fd);
    r.con->type(ALT_F4);
    EXPECT_NE(r.con->wait_status(ENDS_WITHIN), -1) << r.con->seen;
}

}  // namespace
