// Sending a file from the File page, with its progress dialog, Stop and dropped files.
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "glyph_pane.h"
#include "platform/qt/signal_end.h"
#include "proglink/link_core.h"
#include "seriallink/proto_frame.h"
#include "progress_dialog.h"
#include "support/pty_memory_module.h"
#include "support/pty_small_module.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "term_window.h"

namespace {

class FileSend : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");
    std::vector<QString> errors;

    void SetUp() override { test_app(); }

    Tf_main::Options options(std::vector<std::string> args)
    {
        Tf_main::Options o;
        o.args = std::move(args);
        o.settings_path = dir / "Zoltterminal.INI";
        o.port = port_options_on_pty(pty, dir, true, 5);
        o.link = link.get();
        o.error_box = [this](const QString& text, const QString& caption) {
            errors.push_back(caption + ": " + text);
        };
        return o;
    }
    std::string write_file(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
};

TEST_F(FileSend, AFileReachesTheModuleAndTheLogs)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    const Bytes file = pattern_bytes(10 * 1024);
    w.setFileName(QString::fromStdString(write_file("image.EEP", file)));
    w.btn_filesendClick();  // returns when the job's report has closed the dialog
    EXPECT_FALSE(w.progressDialog()->isVisible());
    EXPECT_EQ(module.data(), file);
    EXPECT_TRUE(pump_events_until([&] { return w.logs().data_tx.size() == file.size(); }));
    EXPECT_EQ(w.logs().data_tx, file);
    EXPECT_EQ(w.progressDialog()->bar()->value(), w.progressDialog()->bar()->maximum());
    EXPECT_THAT(errors, ::testing::IsEmpty());

    // An empty file: the report of nothing closes the dialog at once.
    w.setFileName(QString::fromStdString(write_file("empty", {})));
    w.btn_filesendClick();
    EXPECT_FALSE(w.progressDialog()->isVisible());
}

// Stop is answered at once: the dialog closes as the button is pressed. The send's report
// follows once the packet in flight has settled: the module takes it 200 ms after it came
// (past the Stop's grace, within the packet's wait), so it counts. The log holds exactly what
// the module took.
TEST_F(FileSend, StopClosesTheDialogAtOnceAndLogsWhatTheModuleTook)
{
    SmallModule module(pty);
    module.set_ack_delay(200);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    const Bytes file = pattern_bytes(10 * 1024);
    w.setFileName(QString::fromStdString(write_file("big.bin", file)));
    auto* stop = w.progressDialog()->findChild<QPushButton*>("btn_cancel");
    const auto at = file.begin() + 4 * PORT_PACKET;
    const Bytes in_flight = plain_small_frame(SP_DC1, Bytes(at, at + PORT_PACKET));
    bool stopped = false, closed_at_once = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!stopped && module.frames_seen(in_flight) >= 1) {
            stopped = true;
            stop->click();
            closed_at_once = !w.progressDialog()->isVisible();
        }
    });
    watch.start();
    w.btn_filesendClick();
    watch.stop();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(closed_at_once);
    ASSERT_TRUE(pump_events_until([&] { return w.logs().data_pending.empty(); }));
    EXPECT_EQ(w.logs().data_tx, Bytes(file.begin(), at + PORT_PACKET));
    EXPECT_EQ(module.data(), w.logs().data_tx);
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// The window's close during a send ends the send as Stop does, and the window closes at
// once: the progress dialog holds the window's controls, but no modal dialog holds back the
// close box (a close the window system brings would be swallowed). The log holds exactly
// what the module took.
TEST_F(FileSend, TheWindowsCloseEndsTheSendAndTheWindowGoes)
{
    SmallModule module(pty);
    module.set_ack_delay(200);  // the whole file would take half a minute
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    w.show();
    ASSERT_TRUE(w.connected());
    const Bytes file = pattern_bytes(10 * 1024);
    w.setFileName(QString::fromStdString(write_file("big.bin", file)));
    const Bytes second_packet = plain_small_frame(
        SP_DC1, Bytes(file.begin() + PORT_PACKET, file.begin() + 2 * PORT_PACKET));
    bool closed = false, modal = true, controls_held = false, gone_at_once = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!closed && module.frames_seen(second_packet) >= 1) {
            closed = true;
            modal = QGuiApplication::modalWindow() != nullptr;
            controls_held = !w.centralWidget()->isEnabled();
            w.close();
            gone_at_once = !w.isVisible() && !w.progressDialog()->isVisible();
        }
    });
    watch.start();
    // Only a bound on a hang, should the dialog never close.
    QTimer::singleShot(int(EVENTUALLY_DEADLINE.count()), w.progressDialog(),
                       [&] { w.progressDialog()->accept(); });
    w.btn_filesendClick();
    watch.stop();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(modal);
    EXPECT_TRUE(controls_held);
    EXPECT_TRUE(gone_at_once);
    EXPECT_TRUE(w.centralWidget()->isEnabled());
    EXPECT_FALSE(w.connected());
    ASSERT_TRUE(pump_events_until([&] { return w.logs().data_pending.empty(); }));
    EXPECT_LT(w.logs().data_tx.size(), file.size());
    EXPECT_EQ(module.data(), w.logs().data_tx);
}

// Stop during a send to a module that never answers closes the dialog at once, whether the
// send still waits behind a fetch of the module's output or has begun with its packet-size
// request: neither makes its ten attempts of 500 ms first. Nothing counts as sent.
TEST_F(FileSend, StopAgainstASilentModuleClosesTheDialogAtOnce)
{
    const Bytes ask_s = hex("12 01 53 66");
    const Bytes ask_p = hex("12 01 50 63");
    const struct {
        const char* when;
        const Bytes* stop_after;  // the request the module has seen once when Stop is pressed
    } CASES[] = {{"waiting behind a fetch", &ask_s}, {"asking the packet size", &ask_p}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.when);
        PtyPair line;
        SmallModule module(line);
        module.ignore_frames(-1);
        Tf_main::Options o = options({"-c5", "-b115200", "-p64"});
        o.port = port_options_on_pty(line, dir, true, 5);
        Tf_main w(std::move(o));
        ASSERT_TRUE(w.connected());
        // The first fetch is under way before the send is queued (it would wait behind it).
        if (c.stop_after == &ask_s) {
            ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(ask_s) >= 1; }));
        }
        w.setFileName(QString::fromStdString(write_file("big.bin", pattern_bytes(10 * 1024))));
        auto* stop = w.progressDialog()->findChild<QPushButton*>("btn_cancel");
        bool stopped = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!stopped && module.frames_seen(*c.stop_after) >= 1) {
                stopped = true;
                stop->click();
            }
        });
        watch.start();
        // Only a bound on a hang, should the dialog never close.
        QTimer::singleShot(int(EVENTUALLY_DEADLINE.count()), w.progressDialog(),
                           [&] { w.progressDialog()->accept(); });
        w.btn_filesendClick();
        watch.stop();
        EXPECT_TRUE(stopped);
        EXPECT_LT(module.frames_seen(*c.stop_after), PORT_RETRIES);
        EXPECT_THAT(module.data(), ::testing::IsEmpty());
        EXPECT_TRUE(pump_events_until([&] { return w.logs().data_pending.empty(); }));
        EXPECT_TRUE(w.logs().data_tx.empty());
    }
}

// Tells what a widget is doing as its close comes.
class CloseWatch : public QObject {
public:
    std::function<void()> on_close;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close && on_close)
            on_close();
        return false;
    }
};

// SIGTERM or SIGINT in the middle of an upload file's send, raw or in the small protocol (the
// module stops reading after the first records): the program ends as its close box ends it, in
// the program's own loop while the send's dialog shows (not once the send has given up), and
// what it leaves (the line's note) lets the next programming program the module at once.
TEST_F(FileSend, AnEndingSignalDuringAnUploadLeavesTheModuleReady)
{
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    const Bytes image = fake_misleading_image(120 * 256);  // more than the line holds
    const Bytes upload = fake_upload(image);
    const struct {
        const char* name;
        int sig;
        bool small;
    } CASES[] = {{"SIGTERM, raw", SIGTERM, false}, {"SIGINT, small protocol", SIGINT, true}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        PtyTempDir here;
        FakeEepromConfig cfg;
        cfg.small = c.small;
        cfg.ident = ident;
        cfg.pace_baud = 115200;
        cfg.hold_after = 2000;
        FakeEeprom module(line, cfg);
        std::ofstream(here / "Zoltterminal.INI")
            << "[Settings]\r\nSmallProt=" << (c.small ? 1 : 0) << "\r\n";
        std::ofstream(here / "up.EEP", std::ios::binary)
            .write(reinterpret_cast<const char*>(upload.data()), long(upload.size()));
        Tf_main::Options o = options({"-c5", "-b115200"});
        o.settings_path = here / "Zoltterminal.INI";
        o.port = port_options_on_pty(line, here, true, 5);
        {
            QtSignalEnd ending;
            CloseWatch closing;
            Tf_main w(std::move(o));
            Tf_main* made = &w;
            tf_end_on_signals(ending, &w, made);
            bool sending_at_close = false;
            closing.on_close = [&] { sending_at_close = w.progressDialog()->isVisible(); };
            w.installEventFilter(&closing);
            w.show();
            ASSERT_TRUE(w.connected());
            w.setFileName(QString::fromStdString(here / "up.EEP"));
            bool raised = false;
            QTimer watch;
            watch.setInterval(5);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                if (!raised && module.holding()) {
                    raised = true;
                    std::raise(c.sig);
                }
            });
            watch.start();
            // Only a bound on a hang, should the program never end.
            QTimer::singleShot(int(EVENTUALLY_DEADLINE.count()), &w, [] { QApplication::exit(1); });
            QTimer::singleShot(0, &w, [&w] { w.btn_filesendClick(); });
            EXPECT_EQ(QApplication::exec(), 0);
            watch.stop();
            EXPECT_TRUE(raised);
            EXPECT_TRUE(sending_at_close) << "the end waited for the send";
            EXPECT_FALSE(w.isVisible());
            w.removeEventFilter(&closing);
        }  // the window's end waits for the port's reader
        module.release();
        EXPECT_TRUE(fake_next_programming(line, here, module, ident, upload, image, c.small));
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

TEST_F(FileSend, MissingFilesAndDropsWhileDisconnected)
{
    Tf_main w(options({}));
    w.setFileName(QString::fromStdString(dir / "nothing-here"));
    w.btn_filesendClick();
    w.dropFile(QString::fromStdString(write_file("dropped.bin", {1, 2, 3})));
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: File not found or already opened!",
                                               "Error: Please connect to send a file!"));
    EXPECT_TRUE(w.logs().data_pending.empty());
}

}  // namespace

namespace {

TEST_F(FileSend, LogsAreSavedAsRawBytes)
{
    std::pair<QString, int> choice;
    Tf_main::Options o = options({});
    o.choose_save = [&] { return choice; };
    Tf_main w(std::move(o));
    {
        std::lock_guard lock(w.logs().output_mutex);
        w.logs().data_tx = {0x41, 0x00};
        w.logs().data_rx = {0x42, 0x0D, 0x0A};
        w.logs().data_both = {0x41, 0x142, 0x10D, 0x10A, 0x00};
    }
    struct Case {
        int filter;
        const char* bytes;
    };
    for (Case c :
         {Case{1, "42 0D 0A"}, Case{2, "41 00"}, Case{3, "41 42 0D 0A 00"}, Case{0, "42 0D 0A"}}) {
        std::string path = dir / ("log" + std::to_string(c.filter));
        choice = {QString::fromStdString(path), c.filter};
        w.btn_saveClick();
        std::ifstream in(path, std::ios::binary);
        Bytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(hex_of(got), c.bytes) << c.filter;
        EXPECT_EQ(w.findChild<QLabel*>("lb_filein")->text().toStdString(), path);
    }
    // A file that cannot be written is reported and the label stays.
    choice = {QString::fromStdString(dir / "no-such-dir/log"), 1};
    w.btn_saveClick();
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: File not created!"));
    EXPECT_EQ(w.findChild<QLabel*>("lb_filein")->text().toStdString(), dir / "log0");
    // An empty log gives an empty file.
    w.btn_winclrbothClick();
    choice = {QString::fromStdString(dir / "empty"), 3};
    w.btn_saveClick();
    EXPECT_TRUE(std::filesystem::exists(dir / "empty"));
    EXPECT_EQ(std::filesystem::file_size(dir / "empty"), 0u);
}

}  // namespace
