// Port hand-over and the Hardcopy start with real peer processes on the program link.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "proglink/link_core.h"
#include "seriallink/proto_frame.h"
#include "support/pty_small_module.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "progress_dialog.h"
#include "term_window.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string tests_dir()
{
    char self[PATH_MAX] = {};
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return std::filesystem::path(std::string(self, size_t(n > 0 ? n : 0))).parent_path().string();
}

class HandOverProcesses : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    LinkPtr link;
    std::vector<pid_t> children;
    std::vector<QString> errors;

    void SetUp() override
    {
        test_app();
        setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
        setenv("DMS_TEST_PEER_DIR", dir.path().c_str(), 1);
        ProgLinkFailure why;
        link = link_open(dir / "link", &why);
        ASSERT_TRUE(link) << proglink_failure_text(why);
    }
    void TearDown() override
    {
        for (pid_t pid : children)
            stop(pid);
        unsetenv("DMS_LINK_DIR");
        unsetenv("DMS_TEST_PEER_DIR");
    }
    pid_t spawn_peer(const std::string& title, const std::string& answer_file)
    {
        std::vector<std::string> args = {tests_dir() + "/claim_peer", title, answer_file};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
        return pid;
    }
    static void stop(pid_t pid)
    {
        if (kill(pid, SIGKILL) == 0)
            waitpid(pid, nullptr, 0);
    }
    // Ends a peer before the test does (its number is not killed again afterwards).
    void end_peer(pid_t pid)
    {
        stop(pid);
        children.erase(std::remove(children.begin(), children.end(), pid), children.end());
    }
    void answer(const std::string& text) { std::ofstream(dir / "answer") << text; }
    // How often the peer has been asked for the port so far.
    size_t times_asked()
    {
        std::string text = read_file(dir / "answer.asked");
        return size_t(std::count(text.begin(), text.end(), '\n'));
    }
    Tf_main::Options options(std::vector<std::string> args)
    {
        Tf_main::Options o;
        o.args = std::move(args);
        o.settings_path = dir / "Zoltterminal.INI";
        o.port = port_options_on_pty(pty, dir, true, 5);
        o.error_box = [this](const QString& text, const QString& caption) {
            errors.push_back(caption + ": " + text);
        };
        o.link = link.get();
        o.program_dir = dir / "bin";
        return o;
    }
    // The options of a window on a line of its own (its files in `here`), raw or in the small
    // protocol as its settings file says.
    Tf_main::Options own_line_options(PtyPair& line, const PtyTempDir& here, bool raw)
    {
        std::ofstream(here / "Zoltterminal.INI")
            << "[Settings]\r\nSmallProt=" << (raw ? 0 : 1) << "\r\n";
        Tf_main::Options o = options({"-c5", "-b115200"});
        o.settings_path = here / "Zoltterminal.INI";
        o.port = port_options_on_pty(line, here, true, 5);
        return o;
    }
    // Writes the bytes to file.bin in `here` and chooses that file for the window's File send.
    static void choose_file(Tf_main& w, const PtyTempDir& here, const Bytes& bytes)
    {
        std::ofstream(here / "file.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        w.setFileName(QString::fromStdString(here / "file.bin"));
    }
    // Whether another party can take the line now.
    bool line_free()
    {
        Port other(port_options_on_pty(pty, dir, false, 5));
        return other.Open(5, 115200);
    }
};

TEST_F(HandOverProcesses, TheEditorTakesThePortAndGivesItBack)
{
    SmallModule module(pty);
    answer("1");
    Tf_main w(options({"-c5", "-b115200"}));
    ASSERT_TRUE(w.connected());
    pid_t editor = spawn_peer("LomEditor - demo.lmc", dir / "answer");
    ASSERT_TRUE(pump_events_until(
        [&] { return w.windowTitle() == "Zolt Terminal - closed for compiler"; }));
    EXPECT_FALSE(w.port().IsOpen());
    EXPECT_TRUE(line_free());
    EXPECT_TRUE(w.connected());  // the window still counts as connected

    answer("0");
    ASSERT_TRUE(
        pump_events_until([&] { return w.windowTitle() == "Zolt Terminal - COM5: 115200 baud"; }));
    EXPECT_TRUE(w.port().IsOpen());
    EXPECT_FALSE(line_free());

    // Claimed again, then the editor goes away: the port comes back.
    answer("1");
    ASSERT_TRUE(pump_events_until([&] { return !w.port().IsOpen(); }));
    end_peer(editor);
    ASSERT_TRUE(pump_events_until([&] { return w.port().IsOpen(); }));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 115200 baud");
}

// A send that a peer claims the port in the middle of, raw and in the small protocol, for
// the viewer and for the editor: the packet in flight is finished before the port goes, and
// after the reopen the send goes on at the first byte not sent. The far end gets the file
// whole, in order, once, and the transmit log holds exactly that.
TEST_F(HandOverProcesses, ASendClaimedInItsMiddleReachesTheFarEndOnce)
{
    const struct {
        bool raw;
        const char* peer;
        const char* closed_title;
    } CASES[] = {
        {false, "Preview (QV Hardcopy)", "Zolt Terminal - closed for hardcopy tool"},
        {false, "LomEditor - demo.lmc", "Zolt Terminal - closed for compiler"},
        {true, "Preview (QV Hardcopy)", "Zolt Terminal - closed for hardcopy tool"},
        {true, "LomEditor - demo.lmc", "Zolt Terminal - closed for compiler"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(std::string(c.raw ? "raw, " : "small protocol, ") + c.peer);
        PtyPair line;
        PtyTempDir here;
        // Small: each packet waits for the line's time before its acknowledge. Raw: the far
        // end reads slower than the terminal writes, so the writes wait for room on the line.
        // Either far end holds the send up once part of the file has gone (the module leaves
        // the packet unacknowledged for some of its attempts, the raw reader slows down to a
        // crawl), until the terminal has heard the peer's claim: the claim comes in the
        // middle of the send however slow the machine.
        const size_t hold_at = c.raw ? 48 * 1024 : 2 * 1024;
        std::unique_ptr<SmallModule> module;
        std::unique_ptr<SlowReader> reader;
        if (c.raw) {
            reader = std::make_unique<SlowReader>(line, 1000, 5, hold_at);
        } else {
            module = std::make_unique<SmallModule>(line);
            module->set_line_rate(115200);
        }
        auto far_end = [&] { return c.raw ? reader->bytes() : module->data(); };
        answer("0");
        Tf_main w(own_line_options(line, here, c.raw));
        ASSERT_TRUE(w.connected());
        const size_t asked_before = times_asked();
        pid_t peer = spawn_peer(c.peer, dir / "answer");
        ASSERT_TRUE(pump_events_until([&] { return times_asked() > asked_before; }));
        const Bytes file = pattern_bytes(c.raw ? 200 * 1024 : 24 * 1024);
        choose_file(w, here, file);
        std::vector<QString> titles;
        size_t asked_at_claim = 0, asked_at_close = 0;
        bool claimed = false, resumed = false, released = false;
        QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) {
            titles.push_back(t);
            if (t == c.closed_title)
                asked_at_close = times_asked();
        });
        // Under the dialog: the peer claims the port once the far end holds the send up; the
        // far end goes on once the terminal has asked again (and heard yes); the peer gives
        // the port back after the window has asked three more times while it was lent.
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!claimed &&
                (c.raw ? reader->count() >= hold_at : module->data().size() >= hold_at)) {
                if (module)
                    module->ignore_frames(PORT_RETRIES - 2);
                claimed = true;
                answer("1");
                asked_at_claim = times_asked();
            } else if (claimed && !resumed && times_asked() > asked_at_claim) {
                resumed = true;
                if (module)
                    module->ignore_frames(0);
                else
                    reader->resume();
            } else if (asked_at_close > 0 && !released && times_asked() >= asked_at_close + 3) {
                released = true;
                answer("0");
            }
        });
        watch.start();
        w.btn_filesendClick();  // the timer keeps running under the dialog
        watch.stop();
        EXPECT_THAT(titles,
                    ::testing::ElementsAre(c.closed_title, "Zolt Terminal - COM5: 115200 baud"));
        EXPECT_TRUE(released);
        EXPECT_EQ(w.logs().data_tx, file);
        EXPECT_TRUE(w.logs().data_pending.empty());
        EXPECT_TRUE(eventually([&] { return far_end().size() >= file.size(); }));
        EXPECT_EQ(far_end(), file);
        end_peer(peer);
    }
}

// The module's output that arrives while a peer claims the port comes in whole: an answer the
// module has begun is read to its end before the port goes.
TEST_F(HandOverProcesses, OutputArrivingWhenThePortIsClaimedIsNotLost)
{
    SmallModule module(pty);
    module.set_line_rate(115200);
    const Bytes out = pattern_bytes(8000, 5);
    answer("0");
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    spawn_peer("Preview (QV Hardcopy)", dir / "answer");
    ASSERT_TRUE(pump_events_until([&] { return times_asked() > 0; }));
    module.queue_output(out);
    ASSERT_TRUE(pump_events_until([&] { return w.logs().data_rx.size() >= 1000; }));
    answer("1");
    ASSERT_TRUE(pump_events_until(
        [&] { return w.windowTitle() == "Zolt Terminal - closed for hardcopy tool"; }));
    const size_t asked = times_asked();
    ASSERT_TRUE(pump_events_until([&] { return times_asked() >= asked + 2; }));
    answer("0");
    ASSERT_TRUE(pump_events_until([&] { return w.logs().data_rx.size() >= out.size(); }));
    EXPECT_EQ(w.logs().data_rx, out);
}

// A raw send that has finished is on the line: a disconnect, or a claim, keeps every byte of
// it, so a far end that reads only after the port has closed still gets all of them.
TEST_F(HandOverProcesses, AFinishedRawSendGoesOutWholeAfterDisconnectOrClaim)
{
    for (bool claim : {false, true}) {
        SCOPED_TRACE(claim ? "claimed" : "disconnected");
        PtyPair line;
        PtyTempDir here;
        answer("0");
        Tf_main w(own_line_options(line, here, true));
        ASSERT_TRUE(w.connected());
        pid_t peer = claim ? spawn_peer("LomEditor", dir / "answer") : -1;
        const Bytes bytes = pattern_bytes(12000);
        choose_file(w, here, bytes);
        w.btn_filesendClick();  // returns once the send has finished
        ASSERT_TRUE(pump_events_until([&] { return w.logs().data_tx.size() == bytes.size(); }));
        if (claim) {
            answer("1");
            ASSERT_TRUE(pump_events_until(
                [&] { return w.windowTitle() == "Zolt Terminal - closed for compiler"; }));
        } else {
            w.btn_connectClick_close();
        }
        Port other(port_options_on_pty(line, here, false, 5));
        ASSERT_TRUE(eventually([&] { return other.Open(5, 115200); }));
        other.Close();
        SlowReader reader(line, 4096, 0);
        EXPECT_TRUE(eventually([&] { return reader.count() >= bytes.size(); }));
        EXPECT_EQ(reader.bytes(), bytes);
        if (peer > 0)
            end_peer(peer);
    }
}

// Responsiveness is a matter of time: this one runs alone (a suite named *Serial). Its bound
// of 1 s lies five times above the 200 ms a tick may wait for an answer; a question without
// that limit waits at least the link's default second (or the 3 s the peer hangs).
using HandOverSerial = HandOverProcesses;

TEST_F(HandOverSerial, AHungPeerDoesNotFreezeTheWindow)
{
    answer("hang");
    Tf_main w(options({"-c5", "-b115200"}));
    ASSERT_TRUE(w.connected());
    spawn_peer("LomEditor", dir / "answer");
    ASSERT_TRUE(pump_events_until([&] { return times_asked() > 0; }));  // the peer is asked
    double gap = 0;
    pump_events_until([] { return false; }, 1500, &gap);  // the time watched
    EXPECT_LT(gap, 1000.0);
    EXPECT_TRUE(w.port().IsOpen());
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 115200 baud");
}

// A claim while a packet waits for a module that does not acknowledge it: the packet makes
// all its attempts (about 5 s) before the port goes, and the window answers all the while.
TEST_F(HandOverSerial, AClaimDuringAnUnansweredPacketDoesNotFreezeTheWindow)
{
    SmallModule module(pty);
    answer("0");
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    spawn_peer("LomEditor", dir / "answer");
    ASSERT_TRUE(pump_events_until([&] { return times_asked() > 0; }));
    module.ignore_frames(-1);
    const Bytes line = text_bytes("#TA");
    logs_queue_send(w.logs(), w.port(), line.data(), line.size());
    const Bytes frame = plain_small_frame(SP_DC1, line);
    ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(frame) >= 1; }));
    answer("1");
    double gap = 0;
    ASSERT_TRUE(pump_events_until(
        [&] { return w.windowTitle() == "Zolt Terminal - closed for compiler"; }, 30000, &gap));
    EXPECT_LT(gap, 1000.0);
    EXPECT_EQ(module.frames_seen(frame), PORT_RETRIES);
    EXPECT_TRUE(w.logs().data_tx.empty());  // never acknowledged: not sent
}

// The viewer gets port and rate once its preview is up, however long it takes to come up: here
// it comes up only after some seconds (as on a loaded machine).
TEST_F(HandOverProcesses, HardcopyStartsBesideTheProgramAndGetsPortAndRate)
{
    Tf_main w(options({"-c5", "-b115200"}));
    ASSERT_TRUE(w.connected());
    w.btn_hardcopyClick();
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: " + QString::fromStdString(dir / "bin") +
                                               "/Hardcopy not found"));

    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_symlink(tests_dir() + "/claim_peer", dir / "bin/Hardcopy");
    const std::string gate = dir / "gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    setenv("DMS_TEST_PEER_GATE", gate.c_str(), 1);
    answer("0");
    w.btn_hardcopyClick();
    unsetenv("DMS_TEST_PEER_GATE");
    pump_events_until([] { return false; }, 5000);  // the viewer is slow to come up
    EXPECT_EQ(read_file(dir / "answer.start"), "");
    // It comes up: the gate opened (once the viewer waits at it) and closed.
    ASSERT_TRUE(eventually([&] {
        const int fd = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK);
        return fd >= 0 && ::close(fd) == 0;
    }));
    ASSERT_TRUE(pump_events_until([&] { return read_file(dir / "answer.start") == "5 115200\n"; }));
    // The viewer is a peer like the editor: stop it so it leaves no process behind.
    for (const LinkEndpoint& e : link_list(*link))
        if (e.title.find("Preview (QV Hardcopy)") != std::string::npos)
            children.push_back(e.pid);
}

}  // namespace
