// The terminal window offscreen, with a module on a pty as COM5.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <thread>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <chrono>
#include <optional>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "applink/pipe_msg.h"
#include "glyph_pane.h"
#include "pick_list.h"
#include "proglink/link_core.h"
#include "support/pty_small_module.h"
#include "support/qt_app.h"
#include "support/term_fixture.h"
#include "selfont_dialog.h"
#include "term_window.h"

namespace {

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TermWindow : public ::testing::Test {
protected:
    PtyPair pty;
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");  // a link of the test's own
    std::vector<QString> errors;

    void SetUp() override { test_app(); }

    Tf_main::Options options(std::vector<std::string> args = {})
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
    template <class T> static T* child(Tf_main& w, const char* name)
    {
        return w.findChild<T*>(name);
    }
    // The window's box once it is up (the notice of a busy line); null when none came.
    static QMessageBox* shown_box(Tf_main& w)
    {
        QMessageBox* box = nullptr;
        const bool up = pump_events_until(
            [&] {
                box = w.findChild<QMessageBox*>();
                return box && box->isVisible();
            },
            10000);
        return up ? box : nullptr;
    }
};

TEST_F(TermWindow, FirstStartWithoutSettings)
{
    Tf_main w(options());
    EXPECT_EQ(w.size(), QSize(700, 650));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
    EXPECT_EQ(child<QComboBox>(w, "cb_baud")->currentText(), "115200");
    EXPECT_TRUE(child<QCheckBox>(w, "chkb_smallprot")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(w, "rbtn_ASCII")->isChecked());
    EXPECT_EQ(child<QComboBox>(w, "cb_fontsize")->currentText(), "14");
    EXPECT_FALSE(w.connected());
    EXPECT_FALSE(child<QPushButton>(w, "btn_send")->isEnabled());
    EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Connect");
}

TEST_F(TermWindow, SettingsRoundTripByteForByte)
{
    std::string custom;
    for (int b = 0; b < 256; ++b)
        custom += std::to_string(b) + "=" + std::to_string(b == 65 ? 57600 : 58112) + "\r\n";
    const std::string stored = "[Postion]\r\nwidth=640\r\nheight=480\r\ntop=10\r\nleft=20\r\nState="
                               "0\r\npnl_widht_ver=0.4\r\n"
                               "pnl_height_ver=0.3\r\n[Settings]\r\nport=7\r\nbaud="
                               "9600\r\nSmallProt=0\r\n[View]\r\nwin=7\r\n"
                               "FontSize=18\r\ncharacter=2\r\n[Font custom]\r\n" +
                               custom;
    {
        std::ofstream(dir / "Zoltterminal.INI", std::ios::binary) << stored;
    }
    {
        Tf_main w(options());
        EXPECT_EQ(child<QComboBox>(w, "cb_port")->currentText(), "COM7");
        EXPECT_EQ(child<QComboBox>(w, "cb_baud")->currentText(), "9600");
        EXPECT_FALSE(child<QCheckBox>(w, "chkb_smallprot")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(w, "rbtn_HEX")->isChecked());
        EXPECT_EQ(child<QComboBox>(w, "cb_fontsize")->currentText(), "18");
        ASSERT_TRUE(w.saveSettings());
    }
    EXPECT_EQ(read_file(dir / "Zoltterminal.INI"), stored);
}

TEST_F(TermWindow, AMaximizedWindowStoresItsNormalSize)
{
    {
        Tf_main w(options());
        w.show();
        w.resize(640, 500);
        pump_events_until([&] { return w.size() == QSize(640, 500); }, 2000);
        w.showMaximized();
        pump_events_until([&] { return w.isMaximized(); }, 2000);
        ASSERT_TRUE(w.saveSettings());
    }
    std::string ini = read_file(dir / "Zoltterminal.INI");
    EXPECT_THAT(ini, ::testing::HasSubstr("width=640\r\nheight=500\r\n"));
    EXPECT_THAT(ini, ::testing::HasSubstr("State=2\r\n"));
    Tf_main again(options());
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
}

TEST_F(TermWindow, CommandLineConnectsAtOnce)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b9600"}));
    EXPECT_TRUE(w.connected());
    EXPECT_THAT(errors, ::testing::IsEmpty());
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 9600 baud");
    // Other programs find the terminal on the link by its title.
    EXPECT_NE(link_find_title(*link, LinkMatch::CONTAINS, "Zolt Terminal - COM5:"), 0u);
    EXPECT_EQ(pty.baud(), 9600);
    EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Close");
    EXPECT_TRUE(child<QPushButton>(w, "btn_send")->isEnabled());
    w.btn_connectClick_close();
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
}

// A line that still carries an earlier program's bytes (twenty seconds of a slow line): the
// window connects at once and tells why nothing goes yet; the port waits at the line's rate, and
// closing the window ends the wait without waiting for the line.
TEST_F(TermWindow, ABusyLineIsToldAndNeverHoldsTheWindow)
{
    const int64_t busy_until = note_busy_line(pty, dir, 1200, 20000, 5);
    ASSERT_GT(busy_until, 0);
    SmallModule module(pty, true);
    {
        Tf_main w(options({"-c5", "-b115200", "-p0"}));
        EXPECT_TRUE(w.connected());
        ASSERT_TRUE(pump_events_until([&] { return !errors.empty(); }));
        EXPECT_THAT(errors[0].toStdString(),
                    ::testing::HasSubstr("still carries an earlier program's bytes"));
        EXPECT_THAT(errors[0].toStdString(), ::testing::HasSubstr("at 1200 baud"));
        EXPECT_EQ(pty.baud(), 1200);
    }
    EXPECT_LT(line_note_now_ms(), busy_until) << "the window waited for the line";
    EXPECT_TRUE(module.host_bytes().empty());
}

// The window's own box for the notice of a busy line is no modal one: the window's close goes
// at once, takes the box with it and ends the wait without waiting for the line.
TEST_F(TermWindow, TheNoticeOfABusyLineNeverHoldsTheClose)
{
    const int64_t busy_until = note_busy_line(pty, dir, 1200, 20000, 5);
    ASSERT_GT(busy_until, 0);
    Tf_main::Options o = options({"-c5", "-b115200", "-p0"});
    o.error_box = nullptr;
    Tf_main w(std::move(o));
    w.show();
    // A modal box holds the event loop in its own until it is closed: it is closed after a
    // while here, and found to have been modal.
    bool modal = false;
    QTimer rescue;
    rescue.setSingleShot(true);
    QObject::connect(&rescue, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            modal = true;
            m->close();
        }
    });
    rescue.start(5000);
    QPointer<QMessageBox> box = shown_box(w);
    ASSERT_TRUE(box) << "no box shown";
    EXPECT_FALSE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_THAT(box->text().toStdString(),
                ::testing::HasSubstr("still carries an earlier program's bytes"));
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(pump_events_until([&] { return !box || !box->isVisible(); }, 2000));
    EXPECT_FALSE(w.connected());
    // The port is another program's at once.
    Port other(port_options_on_pty(pty, dir, false, 5));
    EXPECT_TRUE(eventually([&] { return other.Open(5, 9600); }));
    EXPECT_LT(line_note_now_ms(), busy_until) << "the close waited for the line";
}

// The line's far end closes while the window waits for a busy line (an adapter pulled out): the
// notice of the wait closes, the window disconnects (its title no longer names the port) and its
// error box says why, long before the line's time.
TEST_F(TermWindow, APortThatGoesWhileTheLineIsBusyIsSaidAndDisconnects)
{
    const int64_t busy_until = note_busy_line(pty, dir, 1200, 20000, 5);
    ASSERT_GT(busy_until, 0);
    Tf_main::Options o = options({"-c5", "-b115200", "-p0"});
    o.error_box = nullptr;
    Tf_main w(std::move(o));
    w.show();
    QPointer<QMessageBox> notice = shown_box(w);
    ASSERT_TRUE(notice) << "no notice shown";
    ASSERT_THAT(notice->text().toStdString(),
                ::testing::HasSubstr("still carries an earlier program's bytes"));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 115200 baud");

    // The error box is modal: it is looked at, and closed, as it comes up.
    struct Seen {
        QString text;
        bool notice_up = false;
        QString title;
        bool connected = true;
    };
    std::optional<Seen> seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || seen)
            return;
        seen = Seen{box->text(), notice && notice->isVisible(), w.windowTitle(), w.connected()};
        box->close();
    });
    look.start(10);
    pty.close_master();
    ASSERT_TRUE(pump_events_until([&] { return seen.has_value(); }, 10000)) << "no error shown";
    look.stop();
    EXPECT_LT(line_note_now_ms(), busy_until) << "the window waited for the line";
    EXPECT_EQ(seen->text.toStdString(), "COM5: the port has gone (adapter unplugged?)");
    EXPECT_FALSE(seen->notice_up) << "the notice of the wait stayed up";
    EXPECT_EQ(seen->title, "Zolt Terminal - disconnected");
    EXPECT_FALSE(seen->connected);
    EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Connect");
    EXPECT_FALSE(child<QPushButton>(w, "btn_send")->isEnabled());
}

// The line's far end closes while the terminal is left alone (an adapter pulled out): at once the
// window disconnects and says why, as when the port goes during a busy line's wait. A line sent
// afterwards stays in the line box and is said not sent.
TEST_F(TermWindow, APortThatGoesWhileIdleIsSaidAndALineSentThenIsNot)
{
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    ASSERT_EQ(w.windowTitle(), "Zolt Terminal - COM5: 115200 baud");
    const auto pulled = std::chrono::steady_clock::now();
    pty.close_master();
    ASSERT_TRUE(pump_events_until([&] { return !w.connected(); })) << "the window never knew";
    // Long before an exchange has made its attempts (ten of 500 ms).
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::seconds(5));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
    EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Connect");
    EXPECT_FALSE(child<QPushButton>(w, "btn_send")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "btn_filesend")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "btn_scan")->isEnabled());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].toStdString(), "Error: COM5: the port has gone (adapter unplugged?)");

    auto* line = child<QComboBox>(w, "cb_send");
    line->setEditText("hello");
    w.btn_sendClick();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].toStdString(), "Error: Not connected: the line was not sent");
    EXPECT_EQ(line->currentText(), "hello");
    EXPECT_TRUE(w.logs().data_pending.empty());
    EXPECT_TRUE(w.history().lines.empty());
}

// The port goes while the terminal is at work: receiving, sending a file, scanning the line.
// Each ends as the port's end while idle does, the dialog of a send or a scan closed, and what
// a send could not send is said with it.
enum class Doing { RECEIVING, SENDING_A_FILE, SCANNING };

class TermWindowPulled : public TermWindow, public ::testing::WithParamInterface<Doing> {};

TEST_P(TermWindowPulled, ThePortsEndDisconnectsAndIsSaid)
{
    auto module = std::make_unique<SmallModule>(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    std::optional<std::chrono::steady_clock::time_point> pulled;
    auto pull = [&] {
        module->stop();
        pulled = std::chrono::steady_clock::now();
        pty.close_master();
    };
    // A send or a scan runs under its dialog: the port is pulled from within its wait, once
    // the dialog shows it under way.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!pulled && w.progressDialog()->isVisible() && w.progressDialog()->bar()->value() >= 2)
            pull();
    });
    // Only a bound on a hang, should the dialog never close.
    QTimer::singleShot(int(EVENTUALLY_DEADLINE.count()), w.progressDialog(),
                       [&] { w.progressDialog()->accept(); });
    const Bytes file = pattern_bytes(4096);
    if (GetParam() == Doing::RECEIVING) {
        module->set_answer_max(8);  // many answers to ask for
        module->queue_output(pattern_bytes(60000));
        ASSERT_TRUE(pump_events_until([&] { return w.logs().data_rx.size() > 64; }));
        pull();
    } else if (GetParam() == Doing::SENDING_A_FILE) {
        module->set_ack_delay(100);
        const std::string path = dir / "big.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), long(file.size()));
        w.setFileName(QString::fromStdString(path));
        watch.start();
        w.btn_filesendClick();  // returns when the dialog has closed
    } else {
        watch.start();
        w.btn_scanClick();  // no module answers: each address waits its time
    }
    watch.stop();
    ASSERT_TRUE(pulled) << "the work was not under way";
    EXPECT_FALSE(w.progressDialog()->isVisible());
    ASSERT_TRUE(pump_events_until([&] { return !w.connected() && !errors.empty(); }));
    EXPECT_LT(std::chrono::steady_clock::now() - *pulled, std::chrono::seconds(5));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
    EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Connect");
    EXPECT_FALSE(child<QPushButton>(w, "btn_send")->isEnabled());
    EXPECT_TRUE(w.centralWidget()->isEnabled());
    ASSERT_EQ(errors.size(), 1u);
    const std::string said = errors[0].toStdString();
    EXPECT_THAT(said, ::testing::StartsWith("Error: COM5: the port has gone (adapter unplugged?)"));
    if (GetParam() == Doing::SENDING_A_FILE) {
        ASSERT_TRUE(pump_events_until([&] { return w.logs().data_pending.empty(); }));
        const size_t unsent = file.size() - w.logs().data_tx.size();
        EXPECT_GT(unsent, 0u);
        EXPECT_THAT(said, ::testing::EndsWith("\n" + std::to_string(unsent) + " bytes not sent"));
    } else {
        EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("not sent")));
    }
}

INSTANTIATE_TEST_SUITE_P(Working, TermWindowPulled,
                         ::testing::Values(Doing::RECEIVING, Doing::SENDING_A_FILE,
                                           Doing::SCANNING),
                         [](const ::testing::TestParamInfo<Doing>& info) {
                             return info.param == Doing::RECEIVING        ? "Receiving"
                                    : info.param == Doing::SENDING_A_FILE ? "SendingAFile"
                                                                          : "Scanning";
                         });

// Started for a raw module ("-p0", as the hardcopy viewer does after reading one), the
// terminal runs raw although the stored choice is the small protocol; "-p64" the other way.
// The run's choice is the one kept.
TEST_F(TermWindow, CommandLineProtocolOverridesTheStoredOne)
{
    const struct {
        const char* stored;
        const char* arg;
        bool raw;
    } cases[] = {
        {"1", "-p0", true},
        {"0", "-p64", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        std::ofstream(dir / "Zoltterminal.INI", std::ios::binary)
            << "[Settings]\r\nSmallProt=" << c.stored << "\r\n";
        SmallModule module(pty, c.raw);
        Tf_main w(options({"-c5", "-b115200", c.arg}));
        ASSERT_TRUE(w.connected());
        EXPECT_EQ(child<QCheckBox>(w, "chkb_smallprot")->isChecked(), !c.raw);
        child<QComboBox>(w, "cb_send")->setEditText("AB");
        w.btn_sendClick();
        const Bytes ab = {'A', 'B'};
        // Raw: the line carries the two bytes and nothing else; small: one data frame.
        EXPECT_TRUE(module.wait_until([&] {
            return c.raw ? module.host_bytes() == ab : module.data() == ab;
        })) << "the line carried "
            << module.host_bytes().size() << " bytes";
        w.btn_connectClick_close();
        ASSERT_TRUE(w.saveSettings());
        EXPECT_THAT(read_file(dir / "Zoltterminal.INI"),
                    ::testing::HasSubstr(std::string("SmallProt=") + (c.raw ? "0" : "1")));
    }
}

TEST_F(TermWindow, ABadRateNeverStopsTheWindowFromClosing)
{
    Tf_main w(options({"-c5", "-bfast"}));
    EXPECT_FALSE(w.connected());
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: COM5: fast is not a baud rate"));
    EXPECT_TRUE(w.saveSettings());
    EXPECT_THAT(read_file(dir / "Zoltterminal.INI"), ::testing::HasSubstr("baud=115200\r\n"));
}

// A rate the port refuses: picked in the rate box, the box returns to the port's rate and
// says why, at once, also while the module leaves the terminal's requests unanswered (its
// fetch gives way rather than making its ten attempts of 500 ms); given by the settings or
// the command line, the connection names it.
TEST_F(TermWindow, ARateThePortRefusesIsNamedAndTheBoxKeepsThePortsRate)
{
    SmallModule module(pty);
    module.ignore_frames(-1);
    const Bytes ask_s = hex("12 01 53 66");
    Tf_main::Options o = options({"-c5", "-b115200"});
    o.port.refuses_rate = [](int baud) { return baud == 921600; };
    {
        Tf_main w(o);
        ASSERT_TRUE(w.connected());
        ASSERT_TRUE(module.wait_until([&] { return module.frames_seen(ask_s) >= 1; }));
        auto* baud = child<QComboBox>(w, "cb_baud");
        w.FillBaudList();
        baud->setCurrentIndex(baud->findText("921600"));
        w.cb_baudSelect();
        ASSERT_TRUE(pump_events_until([&] { return !errors.empty(); }));
        EXPECT_LT(module.frames_seen(ask_s), PORT_RETRIES);
        EXPECT_THAT(errors, ::testing::ElementsAre("Error: the port does not take 921600 baud"));
        EXPECT_EQ(baud->currentText(), "115200");
        EXPECT_EQ(pty.baud(), 115200);
        EXPECT_THAT(w.windowTitle().toStdString(), ::testing::HasSubstr("115200"));
        ASSERT_TRUE(w.saveSettings());
        EXPECT_THAT(read_file(dir / "Zoltterminal.INI"), ::testing::HasSubstr("baud=115200\r\n"));
    }
    errors.clear();
    o.args = {"-c5", "-b921600"};
    Tf_main w(o);
    EXPECT_FALSE(w.connected());
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: the port does not take 921600 baud"));
}

TEST_F(TermWindow, APortHeldElsewhereIsRefused)
{
    Port other(port_options_on_pty(pty, dir, false, 5));
    ASSERT_TRUE(other.Open(5, 115200));
    Tf_main w(options({"-c5", "-b115200"}));
    EXPECT_FALSE(w.connected());
    EXPECT_THAT(errors, ::testing::ElementsAre("Error: Port is already opened!"));
    EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
}

// A port that cannot be opened for another reason than another program's hold is named with its
// device and the reason, never said to be open already.
TEST_F(TermWindow, APortThatCannotBeOpenedIsNamedWithItsDeviceAndTheReason)
{
    const std::string unplugged = dir / "ttyUSB7";
    const std::string plain = dir / "plain";
    std::ofstream(plain) << "x";
    const struct {
        const char* name;
        std::string device;  // COM5's device (empty: the pseudo-terminal)
        const char* port;
        std::string says;
    } cases[] = {
        {"device missing", unplugged, "-c5",
         "Error: COM5: " + unplugged + " does not exist (is the adapter plugged in?)"},
        {"not a serial device", plain, "-c5", "Error: COM5: " + plain + " is not a serial device"},
        {"no device for the number", "", "-c6", "Error: COM6: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        Tf_main::Options o = options({c.port, "-b115200"});
        if (!c.device.empty())
            o.port.ports.overrides[5] = c.device;
        Tf_main w(o);
        EXPECT_FALSE(w.connected());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0].toStdString(), ::testing::StartsWith(c.says));
        EXPECT_THAT(errors[0].toStdString(), ::testing::Not(::testing::HasSubstr("already")));
        EXPECT_EQ(w.windowTitle(), "Zolt Terminal - disconnected");
        EXPECT_EQ(child<QPushButton>(w, "btn_connect")->text(), "&Connect");
    }
}

TEST_F(TermWindow, TypedLineReachesTheWireAndThePanesFollowTheMode)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    auto* send = child<QComboBox>(w, "cb_send");
    send->setEditText(R"(AB\x41\66\\n)");
    w.btn_sendClick();
    ASSERT_TRUE(module.wait_until([&] { return module.data() == hex("41 42 41 42 5C 6E"); }));
    EXPECT_EQ(send->currentText(), "");
    EXPECT_EQ(w.history().lines.front(), R"(AB\x41\66\\n)");
    module.queue_output(text_bytes("A"));
    ASSERT_TRUE(pump_events_until(
        [&] { return w.paneRx()->text().size() == 2 && w.paneTx()->text().size() == 12; }));
    EXPECT_EQ(w.paneRx()->text(), std::u16string({0xE341, u' '}));
    EXPECT_EQ(w.paneTx()->text()[0], char16_t(0xE341));
    EXPECT_EQ(w.paneRx()->colourAt(0), Tf_main::COLOR_RX);
    EXPECT_EQ(w.paneTx()->colourAt(0), Tf_main::COLOR_TX);
    ASSERT_TRUE(pump_events_until([&] { return w.paneBoth()->text().size() == 14; }));

    // HEX rebuilds every pane from the whole history.
    child<QRadioButton>(w, "rbtn_HEX")->click();
    ASSERT_TRUE(pump_events_until([&] {
        return w.paneRx()->text() == std::u16string({0xE041, u' '}) &&
               w.paneBoth()->text().size() == 14 && w.paneBoth()->text()[0] == 0xE041;
    }));
    EXPECT_EQ(w.paneTx()->text().substr(0, 4), std::u16string({0xE041, u' ', 0xE042, u' '}));
    EXPECT_EQ(w.paneBoth()->text()[2], char16_t(0xE042));  // the sent bytes follow, in HEX
    EXPECT_EQ(w.paneBoth()->colourAt(0), Tf_main::COLOR_TX);
    EXPECT_EQ(w.paneBoth()->colourAt(12), Tf_main::COLOR_RX);

    // Clearing the receive pane leaves the both pane.
    w.btn_winclrxClick();
    EXPECT_TRUE(w.paneRx()->text().empty());
    EXPECT_EQ(w.paneBoth()->text().size(), 14u);
}

TEST_F(TermWindow, PickListsSendTheirCommands)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    auto* term = child<QComboBox>(w, "cb_Zoltterm");
    auto* gen = child<QComboBox>(w, "cb_Zoltgen");
    auto* para = child<QLineEdit>(w, "edt_para");
    auto* term_list = dynamic_cast<PickList*>(term);
    auto* gen_list = dynamic_cast<PickList*>(gen);
    ASSERT_TRUE(term_list && gen_list);
    EXPECT_EQ(term_list->shownText(), "#TE (on)");
    term->setCurrentIndex(1);
    w.cb_ZolttermSelect();
    ASSERT_TRUE(module.wait_until([&] { return module.data() == hex("23 54 41"); }));
    EXPECT_EQ(w.history().lines.front(), "#TA");
    // After a pick the closed list shows the command part only; the list keeps the items.
    EXPECT_EQ(term_list->shownText(), "#TA");
    EXPECT_EQ(term->itemText(1), "#TA (off)");
    term->setCurrentIndex(3);
    w.cb_ZolttermSelect();
    ASSERT_TRUE(module.wait_until([&] { return module.data() == hex("23 54 41 0A 0D"); }));
    EXPECT_EQ(term_list->shownText(), "\\x0A\\x0D");
    gen->setCurrentIndex(1);
    w.cb_ZoltgenSelect();  // "#MN000,"
    EXPECT_EQ(gen_list->shownText(), "#MN x");
    para->setText("5");
    w.edt_paraEnter();  // "#MN5," without picking anew
    gen->setCurrentIndex(0);
    w.edt_paraEnter();  // "#DL" has no parameter: nothing
    EXPECT_EQ(gen_list->shownText(), "#DL");
    gen->setCurrentIndex(1);
    w.edt_paraEnter();  // "#MN5," again: whatever "#DL" sent would have gone before it
    Bytes want = hex("23 54 41 0A 0D");
    for (uint8_t b : text_bytes("#MN000,#MN5,#MN5,"))
        want.push_back(b);
    ASSERT_TRUE(module.wait_until([&] { return module.data().size() >= want.size(); }));
    EXPECT_EQ(module.data(), want);
}

TEST_F(TermWindow, HistoryUpAndRateListKeepTheRateInUse)
{
    Tf_main w(options({"-c5", "-b9600"}));
    ASSERT_TRUE(w.connected());
    auto* baud = child<QComboBox>(w, "cb_baud");
    w.FillBaudList();
    EXPECT_EQ(baud->currentText(), "9600");
    EXPECT_EQ(baud->count(), 11);
    auto* send = child<QComboBox>(w, "cb_send");
    for (const char* line : {"one", "two"}) {
        send->setEditText(line);
        w.btn_sendClick();
    }
    w.historyUp();
    EXPECT_EQ(send->currentText(), "two");
    w.historyUp();
    EXPECT_EQ(send->currentText(), "one");
    w.historyUp();
    EXPECT_EQ(send->currentText(), "two");
}

}  // namespace

namespace {

// Keys typed into the line box arrive at the box: Enter and keypad Enter send the line, Up
// recalls the history.
TEST_F(TermWindow, EnterSendsAndUpRecallsInTheLineBox)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));
    ASSERT_TRUE(w.connected());
    auto* send = child<QComboBox>(w, "cb_send");
    send->setEditText("AB");
    QTest::keyClick(send, Qt::Key_Return);
    ASSERT_TRUE(module.wait_until([&] { return module.data() == text_bytes("AB"); }));
    send->setEditText("CD");
    QTest::keyClick(send, Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(module.wait_until([&] { return module.data() == text_bytes("ABCD"); }));
    EXPECT_EQ(send->currentText(), "");
    QTest::keyClick(send, Qt::Key_Up);
    EXPECT_EQ(send->currentText(), "CD");
    QTest::keyClick(send, Qt::Key_Up);
    EXPECT_EQ(send->currentText(), "AB");
}

// Every caption on the pages has the room it asks for; after a scan the address box shows
// the start of the entry and the lists open as wide as their longest entry.
TEST_F(TermWindow, NoTextIsCutOff)
{
    SmallModule module(pty);
    module.set_addresses({3});
    Tf_main::Options o = options({"-c5", "-b115200", "-p64"});
    o.scan_last = 3;
    Tf_main w(std::move(o));
    w.show();
    auto* pager = child<QTabWidget>(w, "Pager");
    for (int page = 0; page < pager->count(); ++page) {
        pager->setCurrentIndex(page);
        ASSERT_TRUE(pump_events_until([&] { return pager->currentWidget()->isVisible(); }));
        for (QAbstractButton* b : pager->currentWidget()->findChildren<QAbstractButton*>()) {
            if (b->isVisible()) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
    }
    w.btn_scanClick();
    auto* rs485 = child<QComboBox>(w, "cb_rs485");
    ASSERT_EQ(rs485->count(), 1);
    EXPECT_EQ(rs485->lineEdit()->cursorPosition(), 0);  // "3: QV ..." from its start
    w.FillPortList();
    for (const char* name : {"cb_rs485", "cb_port"}) {
        QAbstractItemView* list = child<QComboBox>(w, name)->view();
        EXPECT_GE(list->minimumWidth(), list->sizeHintForColumn(0)) << name;
    }
}

// Made as small as it lets itself be, the window still shows every page of the pager whole
// beside the panes at their least sizes; hiding panes lets it become narrower, never below
// 400 x 400.
TEST_F(TermWindow, AtItsLeastSizeThePagesAndPanesFit)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200", "-p64"}));  // connected: the Zolt page is open
    w.show();
    auto* pager = child<QTabWidget>(w, "Pager");
    auto* panes = child<QWidget>(w, "pnl_main");
    auto shrink = [&] {
        w.resize(1, 1);
        return pump_events_until([&] { return w.size() == w.minimumSize(); });
    };
    ASSERT_TRUE(shrink());
    EXPECT_GE(w.width(), Tf_main::MIN_WIDTH);
    EXPECT_GE(w.height(), Tf_main::MIN_HEIGHT);
    EXPECT_LT(w.width(), 700);  // no larger than it has to be
    EXPECT_LE(pager->geometry().right(), panes->geometry().left());
    EXPECT_LE(panes->geometry().right(), w.centralWidget()->width());
    for (const char* name : {"pnl_tx", "pnl_rx"})
        EXPECT_GE(child<QWidget>(w, name)->width(), 150) << name;
    EXPECT_GE(child<QWidget>(w, "pnl_both")->height(), 100);
    for (int page = 0; page < pager->count(); ++page) {
        pager->setCurrentIndex(page);
        QWidget* shown = pager->currentWidget();
        ASSERT_TRUE(pump_events_until([&] { return shown->isVisible(); }));
        const QRect inside = shown->rect();
        for (QWidget* c : shown->findChildren<QWidget*>()) {
            if (!c->isVisible())
                continue;
            const QRect at(c->mapTo(shown, QPoint(0, 0)), c->size());
            EXPECT_TRUE(inside.contains(at))
                << c->objectName().toStdString() << " on page " << page;
            EXPECT_GE(c->width(), c->minimumSizeHint().width()) << c->objectName().toStdString();
            if (auto* b = qobject_cast<QAbstractButton*>(c)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
    }

    // Without the transmit and receive panes only the both pane stands beside the pages.
    const int with_all = w.minimumWidth();
    child<QCheckBox>(w, "chkb_wintx")->setChecked(false);
    child<QCheckBox>(w, "chkb_winrx")->setChecked(false);
    EXPECT_LT(w.minimumWidth(), with_all);
    EXPECT_GE(w.minimumWidth(), Tf_main::MIN_WIDTH);
    EXPECT_GE(w.minimumHeight(), Tf_main::MIN_HEIGHT);
    w.btn_connectClick_close();
}

// The hand-over tick asks a peer every 100 ms while one is on the link; with nobody there it
// sleeps, and a peer's coming wakes it.
TEST_F(TermWindow, TheHandOverTickSleepsWhileNoPeerIsOnTheLink)
{
    SmallModule module(pty);
    Tf_main w(options({"-c5", "-b115200"}));
    ASSERT_TRUE(w.connected());
    auto* tick = child<QTimer>(w, "t_check");
    ASSERT_NE(tick, nullptr);
    EXPECT_TRUE(pump_events_until([&] { return !tick->isActive(); }));

    int asked = 0;
    const uint32_t editor =
        link_create(*link, "LomEditorWndClass", "LomEditor - a.lmc", [&](const LinkMessage& m) {
            asked += m.msg == PORT_MSG_CLAIM;
            return int32_t(0);
        });
    ASSERT_NE(editor, 0u);
    EXPECT_TRUE(pump_events_until([&] { return tick->isActive() && asked >= 2; }));
    EXPECT_TRUE(w.port().IsOpen());  // it answered 0
    link_destroy(*link, editor);
    EXPECT_TRUE(pump_events_until([&] { return !tick->isActive(); }));
    w.btn_connectClick_close();
}

TEST_F(TermWindow, CustomGlyphsChosenInTheDialog)
{
    Tf_main w(options());
    Tf_selfont* d = w.glyphDialog();
    // Done: codes 0-32 in HEX (the field's default range), every ASCII glyph then wide.
    QTimer::singleShot(0, d, [d] {
        d->findChild<QComboBox*>("cb_font")->setCurrentIndex(2);
        d->btn_acceptClick();
        d->selectCell(65, 2);  // 'A' as DEC by a cell
        d->btn_doneClick();
    });
    child<QRadioButton>(w, "rbtn_CUSTOM")->click();
    EXPECT_EQ(w.logs().glyphs.custom[0], GLYPH_HEX);
    EXPECT_EQ(w.logs().glyphs.custom[32], GLYPH_HEX);
    EXPECT_EQ(w.logs().glyphs.custom[33], GLYPH_ASCII_WIDE);
    EXPECT_EQ(w.logs().glyphs.custom[65], GLYPH_DEC);
    EXPECT_EQ(w.logs().glyphs.current, w.logs().glyphs.custom);

    // Cancel changes nothing; the next opening shows the stored choice again.
    const GlyphBases stored = w.logs().glyphs.custom;
    QTimer::singleShot(0, d, [d] {
        d->selectCell(66, 3);
        d->reject();
    });
    child<QRadioButton>(w, "rbtn_CUSTOM")->click();
    EXPECT_EQ(w.logs().glyphs.custom, stored);
    QTimer::singleShot(0, d, [d] { d->reject(); });
    child<QRadioButton>(w, "rbtn_CUSTOM")->click();
    EXPECT_EQ(d->glyphs(), stored);

    // The choice is kept in the settings.
    ASSERT_TRUE(w.saveSettings());
    EXPECT_THAT(read_file(dir / "Zoltterminal.INI"), ::testing::HasSubstr("\r\n65=57600\r\n"));
}

}  // namespace

namespace {

TEST_F(TermWindow, AutoScanFillsTheAddressListAndSelectReports)
{
    SmallModule module(pty);
    module.set_addresses({2, 7});
    Tf_main::Options o = options({"-c5", "-b115200", "-p64"});
    o.scan_last = 7;
    Tf_main w(std::move(o));
    ASSERT_TRUE(w.connected());
    auto* scan = child<QPushButton>(w, "btn_scan");
    auto* rs485 = child<QComboBox>(w, "cb_rs485");
    EXPECT_TRUE(scan->isEnabled());
    w.btn_scanClick();  // returns when the scan's report has closed the dialog
    ASSERT_EQ(rs485->count(), 2);
    EXPECT_EQ(rs485->itemText(0), "2: QV Zolt 450 #2");
    EXPECT_EQ(rs485->itemText(1), "7: QV Zolt 450 #7");

    rs485->setCurrentIndex(1);
    w.cb_rs485Select();
    EXPECT_EQ(rs485->currentText(), "7:Zolt 450 #7");
    w.btn_selectClick();
    ASSERT_TRUE(pump_events_until([&] { return !errors.empty(); }, 10000));
    EXPECT_EQ(errors.back(), ": Address: 7 selected");

    // A typed address becomes an item of its own; the digits are reported as typed.
    rs485->setEditText("007");
    w.cb_rs485Exit();
    EXPECT_EQ(rs485->itemText(0), "007");
    EXPECT_EQ(rs485->currentIndex(), 0);
    w.btn_selectClick();
    ASSERT_TRUE(pump_events_until([&] { return errors.size() == 2; }, 10000));
    EXPECT_EQ(errors.back(), ": Address: 007 selected");

    // Without the small protocol there is nothing to scan.
    child<QCheckBox>(w, "chkb_smallprot")->setChecked(false);
    EXPECT_FALSE(scan->isEnabled());
}

}  // namespace
