// Port hand-over and the Hardcopy start with real peer processes on the program link.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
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
    stop(editor);
    ASSERT_TRUE(pump_events_until([&] { return w.port().IsOpen(); }));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 115200 baud");
}

TEST_F(HandOverProcesses, AClaimDuringAFileSendPausesItUntilTheReopen)
{
    SmallModule module(pty);
    module.set_line_rate(115200);  // about 2 s for the file: the claim comes early in it
    answer("0");
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    spawn_peer("LomEditor", dir / "answer");
    ASSERT_TRUE(pump_events_until([&] { return times_asked() > 0; }));  // the editor is up
    const Bytes file = pattern_bytes(20 * 1024);
    std::ofstream(dir / "file.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    w.setFileName(QString::fromStdString(dir / "file.bin"));
    std::vector<QString> titles;
    size_t at_claim = 0, at_closed = 0, at_release = 0, asked_at_close = 0;
    QObject::connect(&w, &QWidget::windowTitleChanged, [&](const QString& t) {
        titles.push_back(t);
        if (t.contains("closed for compiler")) {
            at_closed = module.data().size();
            asked_at_close = times_asked();
        }
    });
    // Under the dialog: the editor claims the port once the first kilobyte has gone, and
    // gives it back after the window has asked three more times while it was lent.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (at_claim == 0 && module.data().size() >= 1024) {
            at_claim = module.data().size();
            answer("1");
        } else if (at_closed > 0 && at_release == 0 && times_asked() >= asked_at_close + 3) {
            at_release = module.data().size();
            answer("0");
        }
    });
    watch.start();
    w.btn_filesendClick();  // the timer keeps running under the dialog
    EXPECT_THAT(titles, ::testing::ElementsAre("Zolt Terminal - closed for compiler",
                                               "Zolt Terminal - COM5: 115200 baud"));
    EXPECT_GT(at_claim, 0u);
    EXPECT_LE(at_release, at_closed + PORT_PACKET);  // nothing went while the port was lent
    EXPECT_LT(at_release, file.size());
    ASSERT_TRUE(pump_events_until([&] { return w.logs().data_tx.size() == file.size(); }));
    EXPECT_EQ(w.logs().data_tx, file);
    Bytes got = module.data();
    EXPECT_GE(got.size(), file.size());
    EXPECT_LE(got.size(), file.size() + PORT_PACKET);  // at most the cut packet twice
    EXPECT_TRUE(std::equal(file.end() - 2000, file.end(), got.end() - 2000));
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

TEST_F(HandOverProcesses, HardcopyStartsBesideTheProgramAndGetsPortAndRate)
{
    Tf_main w(options({"-c5", "-b115200"}));
    ASSERT_TRUE(w.connected());
    w.btn_hardcopyClick();
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: " + QString::fromStdString(dir / "bin") +
                                               "/Hardcopy not found"));

    std::filesystem::create_directory(dir / "bin");
    std::filesystem::create_symlink(tests_dir() + "/claim_peer", dir / "bin/Hardcopy");
    answer("0");
    w.btn_hardcopyClick();
    ASSERT_TRUE(pump_events_until([&] { return read_file(dir / "answer.start") == "5 115200\n"; }));
    // The viewer is a peer like the editor: stop it so it leaves no process behind.
    for (const LinkEndpoint& e : link_list(*link))
        if (e.title.find("Preview (QV Hardcopy)") != std::string::npos)
            children.push_back(e.pid);
}

}  // namespace
