// The terminal's window with the real hardcopy viewer and the real Zolt436-D simulator, wired
// the way a user wires them: socat joins two pseudo-terminals, the simulator answers on one
// in the small protocol, the terminal and the viewer take turns on the other. A file sent
// while the viewer reads the module's screen reaches the simulator whole, in order, once.
// Many processes and a property under load: the suite runs alone.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QProgressBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "scoped_environment.h"
#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "platform/process.h"
#include "proglink/link_core.h"
#include "progress_dialog.h"
#include "seriallink/proto_frame.h"
#include "support/pty_module.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "test_paths.h"
#include "term_window.h"

namespace fs = std::filesystem;

namespace {

constexpr int COM_TERMINAL = 7;  // the terminal's and the viewer's port
constexpr int COM_SIMULATOR = 3;

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs f when the scope ends (a test that stops early leaves nothing behind).
template <class F> struct AtEnd {
    F f;
    ~AtEnd() { f(); }
};
template <class F> AtEnd(F) -> AtEnd<F>;

// A started program, ended with the test.
struct Started {
    pid_t pid = -1;
    explicit Started(pid_t p) : pid(p) {}
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started()
    {
        if (pid > 0 && proc_wait(pid, 0) == PROC_STILL_RUNNING) {
            ::kill(pid, SIGKILL);
            proc_wait(pid, 10000);
        }
    }
};

// What the terminal sent the module, from socat's record of everything that went to the
// simulator: the data of the data frames that carry no ESC (the viewer's requests do, the
// file's text does not). A frame the simulator refused for want of room comes again straight
// after; that further attempt is not a second copy. Another program's traffic in between
// ends such a run.
Bytes file_frames(const std::string& record)
{
    Bytes got;
    std::string last;
    size_t i = 0;
    while (i < record.size()) {
        const auto b = uint8_t(record[i]);
        if ((b == SP_DC1 || b == SP_DC2) && i + 2 < record.size()) {
            const size_t n = uint8_t(record[i + 1]);
            if (i + 3 + n <= record.size()) {
                const std::string frame = record.substr(i, n + 3);
                unsigned sum = 0;
                for (size_t k = 0; k < n + 2; ++k)
                    sum += uint8_t(frame[k]);
                if (uint8_t(sum) == uint8_t(frame[n + 2])) {
                    const std::string data = frame.substr(2, n);
                    const bool request =
                        b == SP_DC2 && n > 0 && (data[0] == SP_REQ_SEND_BUFFER || data[0] == 'P');
                    if (b == SP_DC1 && n > 0 && data.find('\x1B') == std::string::npos) {
                        if (frame != last)
                            got.insert(got.end(), data.begin(), data.end());
                        last = frame;
                    } else if (!request) {
                        last.clear();
                    }
                    i += n + 3;
                    continue;
                }
            }
        }
        last.clear();
        ++i;
    }
    return got;
}

// The viewer's requests in socat's record: data frames that carry ESC (the files' text does not).
size_t viewer_requests(const std::string& record)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < record.size(); ++i) {
        const size_t len = uint8_t(record[i + 1]);
        if (uint8_t(record[i]) != SP_DC1 || i + 3 + len > record.size())
            continue;
        unsigned sum = 0;
        for (size_t k = 0; k < len + 2; ++k)
            sum += uint8_t(record[i + k]);
        if (uint8_t(sum) == uint8_t(record[i + 2 + len]) &&
            record.substr(i + 2, len).find('\x1B') != std::string::npos) {
            ++n;
            i += len + 2;
        }
    }
    return n;
}

TEST(RealViewerSerial, AFileSendTheViewerReadsTheScreenDuringReachesTheSimulatorOnce)
{
    test_app();
    const std::string bin = dms_test_bin_dir();
    const std::string socat = proc_find_on_path("socat");
    if (socat.empty())
        GTEST_SKIP() << "socat is not installed (scripts/install-deps.sh installs it)";
    for (const char* program : {"Hardcopy", "Zolt436-D"})
        if (!fs::exists(bin + "/" + program))
            GTEST_SKIP() << program << " is not built";

    PtyTempDir dir;
    AtEnd environment{[] {
        for (const char* name :
             {"DMS_LINK_DIR", "DMS_PORT_TABLE", "DMS_SYS_ROOT", "DMS_COM3", "DMS_COM7"})
            unsetenv(name);
    }};
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    setenv("DMS_PORT_TABLE", (dir / "ports.ini").c_str(), 1);
    setenv("DMS_SYS_ROOT", (dir / "no-system").c_str(), 1);
    ScopedEnvironment state;
    state.set("XDG_STATE_HOME", dir / "state");
    const std::string a = dir / "pty-a", b = dir / "pty-b", record = dir / "to-module.bin";
    Started relay(
        proc_start({socat, "-r", record, "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b},
                   "", ProcMode::Waitable)
            .pid);
    ASSERT_TRUE(eventually([&] { return fs::exists(a) && fs::exists(b); }));
    // Held open here too, so socat keeps its end while the port changes hands.
    const int hold = ::open(a.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(hold, 0);
    AtEnd let_go{[hold] { ::close(hold); }};
    setenv(("DMS_COM" + std::to_string(COM_SIMULATOR)).c_str(), b.c_str(), 1);
    setenv(("DMS_COM" + std::to_string(COM_TERMINAL)).c_str(), a.c_str(), 1);

    fs::create_directories(dir / "sim");
    fs::create_directories(dir / "bin");
    fs::copy_file(bin + "/Zolt436-D", dir / "sim/Zolt436-D");
    std::ofstream(dir / "sim/simulator.ini")
        << "[Zolt436-D]\r\ncom=" << COM_SIMULATOR << "\r\nprotocol=1\r\n";
    fs::create_symlink(bin + "/Hardcopy", dir / "bin/Hardcopy");
    Started simulator(proc_start({dir / "sim/Zolt436-D"}, dir / "sim", ProcMode::Waitable).pid);
    LinkPtr link = link_open(dir / "link");
    ASSERT_TRUE(link);
    // The viewer is started by the window: it goes with the test.
    AtEnd viewer_gone{[&] {
        for (const LinkEndpoint& e : link_list(*link))
            if (e.title.find("Preview (QV Hardcopy)") != std::string::npos)
                ::kill(e.pid, SIGKILL);
    }};
    ASSERT_TRUE(eventually([&] { return app_find_class(*link, "Zolt436-D") != 0; },
                           std::chrono::seconds(60)));

    Tf_main::Options o;
    o.args = {"-c" + std::to_string(COM_TERMINAL), "-b115200", "-p64"};
    o.settings_path = dir / "Zoltterminal.INI";
    o.port.ports.sys_root = dir / "no-system";
    o.port.ports.table_file = dir / "ports.ini";
    o.port.ports.notes_dir = dir / "state/dmsuite/lines";
    o.port.ports.use_environment = false;
    o.port.ports.overrides[COM_TERMINAL] = a;
    std::vector<QString> errors;
    o.error_box = [&](const QString& text, const QString&) { errors.push_back(text); };
    o.link = link.get();
    o.program_dir = dir / "bin";
    Tf_main w(std::move(o));
    ASSERT_TRUE(w.connected());
    std::vector<QString> titles;
    QObject::connect(&w, &QWidget::windowTitleChanged,
                     [&](const QString& t) { titles.push_back(t); });
    const QString connected = "Zolt Terminal - COM7: 115200 baud";
    const QString lent = "Zolt Terminal - closed for hardcopy tool";

    // "&Hardcopy": the viewer starts and reads the screen at once, the port lent while the
    // terminal only asks for the module's output.
    w.btn_hardcopyClick();
    ASSERT_TRUE(pump_events_until([&] { return titles.size() >= 2; }, 120000));
    EXPECT_THAT(titles, ::testing::ElementsAre(lent, connected));
    uint32_t preview = 0;
    ASSERT_TRUE(eventually([&] {
        return (preview = app_find_window(*link, LinkMatch::CONTAINS, "Preview (QV Hardcopy)"));
    }));

    // Three files in a row, the viewer asked once to read the screen once part of each has
    // gone. During the first the simulator stalls for a while just as the viewer is asked (as a
    // loaded machine makes it): the packet in flight waits for it, so the terminal lets go of
    // the port only later, and the viewer waits for that.
    QTimer resume;
    resume.setSingleShot(true);
    QObject::connect(&resume, &QTimer::timeout, [&] { ::kill(simulator.pid, SIGCONT); });
    AtEnd resumed{[&] { ::kill(simulator.pid, SIGCONT); }};
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("file " + std::to_string(run));
        std::string text;
        for (int line = 0; text.size() < 200 * 1024; ++line)
            text += "file " + std::to_string(run) + " line " + std::to_string(line) +
                    " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789\r\n";
        const std::string path = dir / ("text" + std::to_string(run) + ".txt");
        std::ofstream(path, std::ios::binary) << text;
        w.setFileName(QString::fromStdString(path));
        const size_t from = fs::exists(record) ? fs::file_size(record) : 0;
        const size_t logged = w.logs().data_tx.size();
        titles.clear();
        QTimer ask;
        ask.setInterval(500);
        bool asked = false;
        QObject::connect(&ask, &QTimer::timeout, [&] {
            if (asked || w.progressDialog()->bar()->value() < 16 * 1024)
                return;
            asked = true;
            link_post(*link, preview, HC_MSG_START, COM_TERMINAL, 115200);
            if (run == 1) {
                ::kill(simulator.pid, SIGSTOP);
                resume.start(1500);
            }
        });
        ask.start();
        w.btn_filesendClick();  // returns once the file has gone
        ask.stop();
        EXPECT_THAT(titles, ::testing::ElementsAre(lent, connected));
        EXPECT_TRUE(
            pump_events_until([&] { return w.logs().data_tx.size() == logged + text.size(); }));
        const Bytes sent(w.logs().data_tx.begin() + long(logged), w.logs().data_tx.end());
        EXPECT_EQ(sent, Bytes(text.begin(), text.end()));
        ASSERT_TRUE(eventually(
            [&] { return file_frames(file_text(record).substr(from)).size() >= text.size(); }));
        EXPECT_EQ(file_frames(file_text(record).substr(from)), Bytes(text.begin(), text.end()));
        EXPECT_GT(viewer_requests(file_text(record).substr(from)), 0u)
            << "the viewer did not read the screen during the send";
    }
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

}  // namespace
