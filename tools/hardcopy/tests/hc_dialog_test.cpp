// The viewer's dialog without a screen: read-outs from a module on a pseudo-terminal and from
// the real Zolt436-D simulator, the claims a terminal sends meanwhile, a terminal's start
// request, the destination controls and the terminals it starts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <filesystem>
#include <functional>
#include <thread>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "eventually_qt.h"
#include "hc_app.h"
#include "hc_dialog.h"
#include "hc_preview.h"
#include "hc_replies.h"
#include "proc_ended.h"
#include "seriallink/com_link.h"
#include "seriallink/hc_plan.h"
#include "seriallink/line_note.h"
#include "platform/file_io.h"
#include "platform/process.h"
#include "support/pty_module.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QMimeData>
#include <QUrl>
#include <QPushButton>
#include <QtTest/QTest>

using ::testing::IsEmpty;

namespace {

const Bytes ASK = {0x1B, '?'};

// A dialog on its own link directory and settings, with COM3 on a pseudo-terminal.
struct Rig {
    QApplication& app = hc_test_app();
    PtyPair pty;
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");
    std::vector<std::vector<std::string>> launched;

    HcDialogOptions options()
    {
        std::filesystem::create_directories(dir / "bin");
        HcDialogOptions o;
        o.program_dir = dir / "bin";
        o.settings_path = dir / "bin/Hardcopy.ini";
        o.link = link.get();
        o.ports.sys_root = dir / "no-system";
        o.ports.table_file = dir / "ports.ini";
        o.ports.notes_dir = dir / "state/dmsuite/lines";
        o.ports.use_environment = false;
        o.ports.overrides[3] = pty.slave_path();
        o.launch = [this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        };
        return o;
    }
    // The settings file the dialog will read, with these lines.
    void settings(const std::string& lines)
    {
        std::filesystem::create_directories(dir / "bin");
        const std::string ini = "[Hardcopy]\r\n" + lines;
        ASSERT_TRUE(file_write_replace(dir / "bin/Hardcopy.ini",
                                       {reinterpret_cast<const uint8_t*>(ini.data()), ini.size()}));
    }
};

// No terminal emulator for the scope: neither DMS_TERMINAL nor a display.
struct NoTerminalEmulator {
    std::optional<std::string> term, display;
    NoTerminalEmulator()
    {
        for (auto [name, keep] : {std::pair{"DMS_TERMINAL", &term}, {"DISPLAY", &display}}) {
            if (const char* v = std::getenv(name))
                *keep = v;
            unsetenv(name);
        }
    }
    ~NoTerminalEmulator()
    {
        for (auto [name, keep] : {std::pair{"DMS_TERMINAL", &term}, {"DISPLAY", &display}}) {
            if (*keep)
                setenv(name, (*keep)->c_str(), 1);
            else
                unsetenv(name);
        }
    }
};

// A raw module of the row: identification, then the screen on request, held back until
// release is set (or the deadline passes).
void raw_module(ModuleSide& s, int row, const std::atomic<bool>* release = nullptr)
{
    const ModuleInfo& m = module_table_full()[size_t(row)];
    HcPlan plan;
    hc_plan(m, HC_PLAN_VIEWER, plan);
    s.expect(ASK);
    s.write(hc_test_identification(m, row));
    s.expect(plan.request);
    if (release)
        eventually([&] { return release->load() || s.stopped(); });
    s.write(hc_test_reply(plan.cfg, row, 0));
}

void zolt436_module(ModuleSide& s, const std::atomic<bool>* release = nullptr)
{
    raw_module(s, MODULE_ZOLT436_D, release);
}

TEST(HcDialog, ClaimDuringAReadOutIsAnsweredAndTheScreenArrives)
{
    Rig rig;
    HcDialog d(rig.options());
    std::atomic<bool> claimed{false};
    FakeModule module(rig.pty, [&](ModuleSide& s) { zolt436_module(s, &claimed); });
    d.start_from_terminal(3, 115200);
    ASSERT_TRUE(d.reading());

    // A terminal on COM3 asks for its port while the module is still sending: yes. A
    // simulator with the same number is another destination: no.
    std::atomic<int> port_answer{-1}, sim_answer{-1};
    std::thread terminal([&] {
        LinkPtr own = link_open(rig.dir / "link");
        const uint32_t preview = app_find_window(*own, LinkMatch::EQUALS, HC_PREVIEW_TITLE);
        port_answer = link_send(*own, preview, PORT_MSG_CLAIM, 3, 0);
        sim_answer = link_send(*own, preview, PORT_MSG_CLAIM_SIM, 3, 0);
        claimed = true;
    });
    EXPECT_TRUE(eventually_qt([&] { return claimed.load() && !d.reading(); }));
    terminal.join();
    EXPECT_EQ(port_answer, 1);
    EXPECT_EQ(sim_answer, 0);
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(d.status().toStdString(), "Hardcopy ready");
    EXPECT_EQ(d.hardcopy().width(), 240);
    EXPECT_EQ(d.settings().port_name, "Communications Port (COM3)");
    // After the read-out the port is no longer claimed.
    LinkPtr own = link_open(rig.dir / "link");
    const uint32_t preview = app_find_window(*own, LinkMatch::EQUALS, HC_PREVIEW_TITLE);
    std::atomic<int> after{-1};
    std::thread late([&] { after = link_send(*own, preview, PORT_MSG_CLAIM, 3, 0); });
    EXPECT_TRUE(eventually_qt([&] { return after.load() != -1; }));
    late.join();
    EXPECT_EQ(after, 0);
}

TEST(HcDialog, StartRequestFromATerminalReadsThePort)
{
    Rig rig;
    rig.settings("FastReceive=0,921600\r\n");
    HcDialog d(rig.options());
    FakeModule module(rig.pty, [&](ModuleSide& s) { zolt436_module(s); });
    // The windowed terminal's HC_MSG_START for COM3 at 57600.
    std::thread terminal([&] {
        LinkPtr own = link_open(rig.dir / "link");
        const uint32_t preview = app_find_window(*own, LinkMatch::EQUALS, HC_PREVIEW_TITLE);
        link_post(*own, preview, HC_MSG_START, 3, 57600);
    });
    terminal.join();
    EXPECT_TRUE(eventually_qt([&] { return d.status() == "Hardcopy ready"; }));
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(d.settings().baud, 57600);
    EXPECT_EQ(rig.pty.baud(), 57600);
    EXPECT_EQ(d.settings().port_name, "Communications Port (COM3)");

    // A port in no list: "manual" with its number; it cannot be opened, not even on the
    // second try, and the read-out ends with a blank picture.
    d.start_from_terminal(9, 57600);
    EXPECT_TRUE(d.reading());
    EXPECT_TRUE(eventually_qt([&] { return !d.reading(); }));
    EXPECT_EQ(d.settings().port_name, "manual");
    EXPECT_EQ(d.settings().manual_com, 9);
    EXPECT_EQ(d.status().toStdString(), "COM9 cannot be opened");
}

// A rate in the settings that is none of the list is told on the status line at start, and
// the list's default is used in its place.
TEST(HcDialog, AnUnknownRateInTheSettingsIsTold)
{
    Rig rig;
    rig.settings("FastReceive=1,250000\r\n");
    HcDialog d(rig.options());
    EXPECT_EQ(d.status().toStdString(),
              "Hardcopy.ini: FastReceive: 250000 is no baud rate of the list, 921600 is used");
    EXPECT_EQ(d.settings().fast_rate, 921600);
}

TEST(HcDialog, SilentModuleEndsWithItsMessageAndABlankPicture)
{
    Rig rig;
    HcDialog d(rig.options());
    FakeModule module(rig.pty, [&](ModuleSide& s) {
        const ModuleInfo& m = module_table_full()[MODULE_ZOLT436_D];
        s.expect(ASK);
        s.write(hc_test_identification(m, MODULE_ZOLT436_D));
        s.read_burst();  // the request, then nothing more
    });
    d.start_from_terminal(3, 115200);
    EXPECT_TRUE(eventually_qt([&] { return !d.reading(); }, std::chrono::seconds(20)));
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_EQ(d.status().toStdString(), hc_outcome_message(HcOutcome::SILENT));
    const DibImage& pic = d.hardcopy();
    ASSERT_EQ(pic.width(), 240);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            ASSERT_EQ(dib_pixel(pic, x, y), 0xFFFFFFu);
}

// The note an earlier program leaves on the rig's COM3: a raw send at rate still on its way, the
// line busy for busy_ms more. When the line is free, by the notes' clock (0: not written).
int64_t note_busy_line(Rig& rig, int rate, int busy_ms)
{
    PortConfig pc = link_on_pty(LinkSetup{}, rig.pty, rig.dir);
    pc.com.close_pause_ms = 0;
    if (!com_open(pc, 3, rate))
        return 0;
    LineNote n;
    n.rate = rate;
    n.boot = line_note_boot();
    n.device = pc.opened.rdev;
    n.made_ns = pc.opened.made_ns;
    n.busy_until_ms = line_note_now_ms() + busy_ms;
    const bool stored = line_note_store(pc, n);
    com_close(pc);
    return stored ? n.busy_until_ms : 0;
}

// A line that still carries an earlier program's bytes (twenty seconds of a slow line): the
// read-out waits for them on its worker and says why on the status line; Esc ends the dialog
// without waiting for the line, and nothing was asked of the module.
TEST(HcDialog, ABusyLineIsToldAndEscEndsTheWait)
{
    Rig rig;
    const int64_t busy_until = note_busy_line(rig, 1200, 20000);
    ASSERT_GT(busy_until, 0);
    HcDialog d(rig.options());
    d.show();
    ASSERT_TRUE(eventually_qt([&] { return d.isVisible(); }));
    FakeModule module(rig.pty, [](ModuleSide& s) {
        while (!s.stopped())
            if (!s.read(1, 50).empty()) {
                s.fail("the module was asked while the line was busy");
                return;
            }
    });
    d.start_from_terminal(3, 9600);
    ASSERT_TRUE(eventually_qt(
        [&] { return d.status().contains("still carries an earlier program's bytes"); }));
    EXPECT_TRUE(d.status().contains("at 1200 baud")) << d.status().toStdString();
    EXPECT_TRUE(d.reading());
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_TRUE(eventually_qt([&] { return !d.isVisible(); }));
    EXPECT_LT(line_note_now_ms(), busy_until) << "the dialog's end waited for the line";
    module.stop();
    EXPECT_THAT(module.finish(), IsEmpty());
}

// While the line is given its time the read-out's worker sleeps (every thread of the dialog
// together goes to sleep a few times in a second and a half, where a wait that asks every 10 ms
// would some 150 times); the port's end then ends the wait, and the status line says why.
TEST(HcDialog, ABusyLineIsWaitedForAsleepUntilThePortEnds)
{
    Rig rig;
    const int64_t busy_until = note_busy_line(rig, 1200, 20000);
    ASSERT_GT(busy_until, 0);
    HcDialog d(rig.options());
    d.show();
    d.start_from_terminal(3, 9600);
    ASSERT_TRUE(eventually_qt(
        [&] { return d.status().contains("still carries an earlier program's bytes"); }));
    const auto sleeps = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_nvcsw;
    };
    const long before = sleeps();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_LT(sleeps() - before, 20) << "the dialog woke every few milliseconds";
    EXPECT_TRUE(d.reading());

    rig.pty.close_master();
    EXPECT_TRUE(eventually_qt([&] { return !d.reading(); }));
    EXPECT_LT(line_note_now_ms(), busy_until) << "the wait outlasted the port";
    EXPECT_EQ(d.status().toStdString(), "The port has gone (adapter unplugged?): no hardcopy");
}

TEST(HcDialog, SimulatorEntriesDisableTheRateAndStartPixtermByClass)
{
    Rig rig;
    const std::string ini = "[Zolt436-D]\r\n";
    std::filesystem::create_directories(rig.dir / "bin");
    ASSERT_TRUE(file_write_replace(rig.dir / "bin/simulator.ini",
                                   {reinterpret_cast<const uint8_t*>(ini.data()), ini.size()}));
    for (const char* p : {"Pixterm", "Zoltterminal"}) {
        ASSERT_TRUE(file_write_replace(rig.dir / "bin/" + p, {}));
        std::filesystem::permissions(rig.dir / "bin/" + p, std::filesystem::perms::owner_all);
    }
    HcDialog d(rig.options());
    auto* port = d.findChild<QComboBox*>("cb_port");
    auto* baud = d.findChild<QComboBox*>("cb_baud");
    auto* fast = d.findChild<QCheckBox*>("ck_fast");
    EXPECT_TRUE(baud->isEnabled());
    port->addItem("QV Zolt436-D simulator");
    port->setCurrentIndex(port->count() - 1);
    emit port->activated(port->count() - 1);
    EXPECT_FALSE(baud->isEnabled());
    EXPECT_FALSE(fast->isEnabled());
    // Pixterm shows in a terminal emulator; without one nothing starts and the status line
    // says how to name one.
    {
        NoTerminalEmulator none;
        d.start_terminal(true);
        EXPECT_THAT(rig.launched, IsEmpty());
        EXPECT_NE(d.status().indexOf("DMS_TERMINAL"), -1) << d.status().toStdString();
        setenv("DMS_TERMINAL", (rig.dir / "emulator -e").c_str(), 1);
        d.start_terminal(true);
    }
    ASSERT_EQ(rig.launched.size(), 1u);
    EXPECT_EQ(rig.launched[0], (std::vector<std::string>{rig.dir / "emulator", "-e",
                                                         rig.dir / "bin/Pixterm", "Zolt436-D"}));
    // The windowed terminal runs on ports only, and says so.
    d.start_terminal(false);
    EXPECT_EQ(rig.launched.size(), 1u);
    EXPECT_EQ(d.status().toStdString(),
              "The Zolt-Terminal runs on a COM port only: choose a port for it");
    // The windowed terminal on "manual" COM1, where no module was identified: as its own
    // settings say.
    port->setCurrentIndex(port->findText("manual"));
    emit port->activated(port->currentIndex());
    EXPECT_TRUE(baud->isEnabled());
    d.start_terminal(false);
    ASSERT_EQ(rig.launched.size(), 2u);
    EXPECT_EQ(rig.launched[1],
              (std::vector<std::string>{rig.dir / "bin/Zoltterminal", "-c1", "-b115200"}));
}

// The windowed terminal started after a read-out runs in what the read-out found: a raw
// module (here the LOM450K-E) keeps it raw over its own stored small protocol.
TEST(HcDialog, TheWindowedTerminalRunsRawForARawModule)
{
    Rig rig;
    rig.settings("FastReceive=0,921600\r\n");
    ASSERT_TRUE(file_write_replace(rig.dir / "bin/Zoltterminal", {}));
    std::filesystem::permissions(rig.dir / "bin/Zoltterminal", std::filesystem::perms::owner_all);
    HcDialog d(rig.options());
    FakeModule module(rig.pty, [&](ModuleSide& s) { raw_module(s, MODULE_LOM450K_E); });
    d.start_from_terminal(3, 115200);
    ASSERT_TRUE(eventually_qt([&] { return !d.reading(); }, std::chrono::seconds(20)));
    EXPECT_THAT(module.finish(), IsEmpty());
    ASSERT_EQ(d.status().toStdString(), "Hardcopy ready");
    d.start_terminal(false);
    ASSERT_EQ(rig.launched.size(), 1u);
    EXPECT_EQ(rig.launched[0],
              (std::vector<std::string>{rig.dir / "bin/Zoltterminal", "-c3", "-b115200", "-p0"}));
}

// The real windowed terminal, started by the viewer for the raw LOM450K-E it has just read
// while its own settings say small protocol: it runs raw, and keeps that at close.
TEST(HcDialog, TheRealWindowedTerminalStartedForARawModuleRunsRaw)
{
    const std::string built = std::string(DMS_BIN_DIR) + "/Zoltterminal";
    if (!std::filesystem::exists(built))
        GTEST_SKIP() << "Zoltterminal is not built";
    Rig rig;
    rig.settings("FastReceive=0,921600\r\n");
    std::filesystem::copy_file(built, rig.dir / "bin/Zoltterminal");
    const std::string ini = rig.dir / "bin/Zoltterminal.INI";
    const std::string stored = "[Settings]\r\nSmallProt=1\r\n";
    ASSERT_TRUE(
        file_write_replace(ini, {reinterpret_cast<const uint8_t*>(stored.data()), stored.size()}));
    // The terminal finds COM3 (the module's line) in the port table as the viewer does.
    const std::string table = "[ports]\nCOM3=" + rig.pty.slave_path() + "\n";
    ASSERT_TRUE(file_write_replace(rig.dir / "ports.ini",
                                   {reinterpret_cast<const uint8_t*>(table.data()), table.size()}));
    // The terminal's environment, for this test only.
    struct Environment {
        Environment(const std::string& table, const std::string& link)
        {
            setenv("DMS_PORT_TABLE", table.c_str(), 1);
            setenv("DMS_LINK_DIR", link.c_str(), 1);
        }
        ~Environment()
        {
            unsetenv("DMS_PORT_TABLE");
            unsetenv("DMS_LINK_DIR");
        }
    } environment(rig.dir / "ports.ini", rig.dir / "link");
    // Every terminal on the test's own link ends with the test, however it ends.
    struct Ender {
        Link& link;
        ~Ender()
        {
            for (const LinkEndpoint& e : link_list(link))
                if (e.title.rfind("Zolt Terminal", 0) == 0 && e.pid > 0 && !proc_ended(e.pid))
                    ::kill(e.pid, SIGKILL);
        }
    } ender{*rig.link};
    HcDialogOptions o = rig.options();
    o.launch = nullptr;  // started for real
    HcDialog d(o);
    FakeModule module(rig.pty, [&](ModuleSide& s) { raw_module(s, MODULE_LOM450K_E); });
    d.start_from_terminal(3, 115200);
    ASSERT_TRUE(eventually_qt([&] { return !d.reading(); }, std::chrono::seconds(20)));
    EXPECT_THAT(module.finish(), IsEmpty());
    d.start_terminal(false);

    // It comes up connected on COM3.
    LinkEndpoint terminal;
    ASSERT_TRUE(eventually_qt(
        [&] {
            for (const LinkEndpoint& e : link_list(*rig.link))
                if (e.title.find("Zolt Terminal - COM3:") != std::string::npos)
                    terminal = e;
            return terminal.pid > 0;
        },
        std::chrono::seconds(60)))
        << d.status().toStdString() << "; on the link: " << [&] {
               std::string all;
               for (const LinkEndpoint& e : link_list(*rig.link))
                   all += "<" + e.title + "> ";
               return all;
           }();
    std::ifstream cmdline("/proc/" + std::to_string(terminal.pid) + "/cmdline");
    std::string argv((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    std::replace(argv.begin(), argv.end(), '\0', ' ');
    EXPECT_EQ(argv, rig.dir / "bin/Zoltterminal -c3 -b115200 -p0 ");
    // Closed, it keeps the protocol it ran in.
    ASSERT_TRUE(app_close_window(*rig.link, terminal.handle));
    ASSERT_TRUE(eventually_qt([&] { return proc_ended(terminal.pid); }, std::chrono::seconds(30)));
    std::ifstream kept(ini);
    const std::string text((std::istreambuf_iterator<char>(kept)),
                           std::istreambuf_iterator<char>());
    EXPECT_THAT(text, ::testing::HasSubstr("SmallProt=0\r\n"));
}

// A GIF file of n one-dot images.
Bytes gif_of(int images)
{
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255};
    for (int i = 0; i < images; ++i) {
        const Bytes image = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0};
        b.insert(b.end(), image.begin(), image.end());
    }
    b.push_back(';');
    return b;
}

// A frame picture that cannot be taken leaves the frame in use: the next read-out is set
// into it, and its name stays on the dialog and in the settings. The status says why.
TEST(HcDialog, AFramePictureThatCannotBeTakenLeavesTheOneInPlace)
{
    Rig rig;
    std::filesystem::create_directories(rig.dir / "frames");
    std::filesystem::copy_file(std::string(DMS_TEST_DATA_DIR) + "/Hardcopy_pic/Zolt436-D.png",
                               rig.dir / "frames/Zolt436-D.png");
    rig.settings("UseFrame=1\r\nFrameName=Zolt436-D.png\r\nFramePath=" + rig.dir / "frames/" +
                 "\r\nFastReceive=0,921600\r\n");
    ASSERT_TRUE(file_write_replace(rig.dir / "frames/a256.gif", gif_of(256)));
    ASSERT_TRUE(file_write_replace(rig.dir / "frames/a2.gif", gif_of(2)));
    // Three images cut inside the data of the second (behind 19 bytes of screen and table and
    // 15 of the first image, its descriptor, code size, block length and one of its bytes).
    Bytes cut_gif = gif_of(3);
    cut_gif.resize(19 + 15 + 10 + 3);
    ASSERT_TRUE(file_write_replace(rig.dir / "frames/cut.gif", cut_gif));
    ASSERT_TRUE(file_write_replace(rig.dir / "frames/cut.png", Bytes{0x89, 'P', 'N', 'G'}));
    HcDialog d(rig.options());
    ASSERT_TRUE(d.composed().framed);
    const int framed_width = d.composed().picture.width();
    const auto* label = d.findChild<QLabel*>("lb_frame");
    const struct {
        const char* file;
        const char* why;  // part of the reason given
    } cases[] = {
        {"a256.gif", "256 images"}, {"cut.gif", "the file ends before the picture is complete"},
        {"missing.png", ""},        {"cut.png", ""},
        {"frame.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = rig.dir / (std::string("frames/") + c.file);
        d.load_frame(QString::fromStdString(path));
        const std::string status = d.status().toStdString();
        EXPECT_THAT(status, ::testing::StartsWith("Cannot load the frame picture " + path + ": "));
        EXPECT_GT(status.size(), ("Cannot load the frame picture " + path + ": ").size());
        EXPECT_THAT(status, ::testing::HasSubstr(c.why));
        EXPECT_EQ(label->text().toStdString(), "Zolt436-D.png");
        EXPECT_EQ(d.settings().frame_name, "Zolt436-D.png");
        EXPECT_EQ(d.settings().frame_path, rig.dir / "frames/");
    }
    FakeModule module(rig.pty, [&](ModuleSide& s) { zolt436_module(s); });
    d.start_from_terminal(3, 115200);
    ASSERT_TRUE(eventually_qt([&] { return !d.reading(); }, std::chrono::seconds(20)));
    EXPECT_THAT(module.finish(), IsEmpty());
    EXPECT_TRUE(d.composed().framed) << "the read-out came without its frame";
    EXPECT_EQ(d.composed().picture.width(), framed_width);

    // A picture that can be taken replaces it, name and all.
    d.load_frame(QString::fromStdString(rig.dir / "frames/a2.gif"));
    EXPECT_EQ(label->text().toStdString(), "a2.gif");
    EXPECT_EQ(d.settings().frame_name, "a2.gif");
}

// A file dropped on the dialog or on the preview becomes the frame picture (the first of
// several).
TEST(HcDialog, AFileDroppedOnTheDialogOrThePreviewBecomesTheFrame)
{
    Rig rig;
    std::filesystem::create_directories(rig.dir / "frames");
    for (const char* name : {"first.gif", "second.gif"})
        ASSERT_TRUE(file_write_replace(rig.dir / (std::string("frames/") + name), gif_of(2)));
    HcDialog d(rig.options());
    d.show();
    for (QWidget* target : {static_cast<QWidget*>(&d), static_cast<QWidget*>(d.preview())}) {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(rig.dir / "frames/first.gif")),
                       QUrl::fromLocalFile(QString::fromStdString(rig.dir / "frames/second.gif"))});
        d.load_frame(QString::fromStdString(rig.dir / "frames/second.gif"));
        ASSERT_EQ(d.settings().frame_name, "second.gif");
        // As a drag ends over the window: it enters (and is taken), then drops.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        EXPECT_EQ(d.settings().frame_name, "first.gif") << target->windowTitle().toStdString();
    }
}

// However the dialog ends (Esc, its close box, Exit), the preview goes with it, the settings
// are written and the dialog says it has finished (which ends the program).
TEST(HcDialog, TheDialogsEndClosesThePreviewAndKeepsTheSettings)
{
    const struct {
        const char* how;
        std::function<void(HcDialog&)> end;
    } ways[] = {
        {"Esc", [](HcDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](HcDialog& d) { d.close(); }},
        {"Exit", [](HcDialog& d) { d.findChild<QPushButton*>("bt_exit")->click(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.how);
        Rig rig;
        HcDialog d(rig.options());
        d.show();
        ASSERT_TRUE(eventually_qt([&] { return d.isVisible() && d.preview()->isVisible(); }));
        int finished = 0;
        QObject::connect(&d, &QDialog::finished, [&] { ++finished; });
        w.end(d);
        EXPECT_TRUE(eventually_qt([&] { return !d.isVisible() && !d.preview()->isVisible(); }));
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(std::filesystem::exists(rig.dir / "bin/Hardcopy.ini"));
    }
}

// A long status message (how to name a terminal emulator) wraps within the dialog: the
// dialog keeps its width and shows every line of it.
TEST(HcDialog, LongStatusWrapsWithoutWideningTheDialog)
{
    Rig rig;
    const HcDialogOptions o = rig.options();
    ASSERT_TRUE(file_write_replace(rig.dir / "bin/Pixterm", {}));
    std::filesystem::permissions(rig.dir / "bin/Pixterm", std::filesystem::perms::owner_all);
    HcDialog d(o);
    d.show();
    eventually_qt_settle();
    const int width = d.width();
    std::vector<int> groups;  // the controls keep their room
    for (const QGroupBox* g : d.findChildren<QGroupBox*>())
        groups.push_back(g->height());
    {
        NoTerminalEmulator none;
        d.start_terminal(true);
    }
    ASSERT_NE(d.status().indexOf("DMS_TERMINAL"), -1) << d.status().toStdString();
    eventually_qt_settle();
    EXPECT_EQ(d.width(), width);
    std::vector<int> after;
    for (const QGroupBox* g : d.findChildren<QGroupBox*>())
        after.push_back(g->height());
    EXPECT_EQ(after, groups) << "the message squeezes the controls";
    const auto* status = d.findChild<QLabel*>("lb_status");
    ASSERT_TRUE(status);
    EXPECT_LE(status->width(), d.width());
    EXPECT_GE(status->height(), status->heightForWidth(status->width()))
        << "the message's last lines are cut off";
    EXPECT_GT(status->heightForWidth(status->width()), status->fontMetrics().height())
        << "the message fits one line: the test shows nothing";
}

// Every Alt key of the dialog reaches one control.
TEST(HcDialog, NoTwoControlsShareAnAltKey)
{
    Rig rig;
    HcDialog d(rig.options());
    std::map<QChar, QString> seen;
    QStringList texts;
    for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
        texts << b->text();
    for (const QLabel* l : d.findChildren<QLabel*>())
        texts << l->text();
    for (const QString& text : texts) {
        const int at = QString(text).replace("&&", "").indexOf('&');
        if (at < 0 || at + 1 >= text.size())
            continue;
        const QChar key = QString(text).replace("&&", "").at(at + 1).toLower();
        EXPECT_FALSE(seen.count(key)) << "Alt+" << QString(key).toStdString() << ": "
                                      << seen[key].toStdString() << " and " << text.toStdString();
        seen[key] = text;
    }
    EXPECT_GE(seen.size(), 15u);
}

TEST(HcDialog, ReadsTheRealZolt436DSimulator)
{
    const std::string program = std::string(DMS_BIN_DIR) + "/Zolt436-D";
    if (!std::filesystem::exists(program))
        GTEST_SKIP() << "Zolt436-D is not built";
    Rig rig;
    std::filesystem::create_directories(rig.dir / "sim");
    const std::string bin = rig.dir / "sim/Zolt436-D";
    std::filesystem::copy_file(program, bin);
    // An erased memory image: no demonstration cycles its screens under the read-outs, the
    // screen holds what the test draws.
    ASSERT_TRUE(file_write_replace(rig.dir / "sim/Zolt436-D.bin", Bytes(512 * 1024, 0xFF)));
    setenv("DMS_LINK_DIR", (rig.dir / "link").c_str(), 1);
    ProcStart s = proc_start({bin}, rig.dir / "sim", ProcMode::Waitable);
    unsetenv("DMS_LINK_DIR");
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    struct Ender {
        pid_t pid;
        ~Ender()
        {
            ::kill(pid, SIGTERM);
            proc_wait(pid, 10000);
        }
    } ender{s.pid};
    uint32_t sim = 0;
    ASSERT_TRUE(eventually_qt([&] { return (sim = app_find_class(*rig.link, "Zolt436-D")) != 0; },
                              std::chrono::seconds(30)));

    // Two filled boxes, one across a byte's edge.
    ASSERT_TRUE(pipe_post_bytes(*rig.link, sim, Bytes{27, 'R', 'S', 10, 20, 100, 60}));
    ASSERT_TRUE(pipe_post_bytes(*rig.link, sim, Bytes{27, 'R', 'S', 147, 5, 230, 120}));

    // The screen as the simulator answers the request directly, once it stands still.
    auto screen = [&] {
        const Bytes request = {27, 'U', 'H', 0, 0, 239, 127};
        Bytes got;
        if (!pipe_post_bytes(*rig.link, sim, request))
            return got;
        eventually_qt([&] {
            Bytes part = pipe_read_output(*rig.link, sim, 0, 7 + 30 * 128 - got.size());
            got.insert(got.end(), part.begin(), part.end());
            return got.size() >= 7 + 30 * 128;
        });
        return got;
    };
    Bytes before = screen(), now;
    ASSERT_TRUE(eventually_qt(
        [&] {
            now = screen();
            // The first box is drawn (its pixel 50,40) and nothing moved since the last look.
            const bool settled = now.size() == 7 + 30 * 128 && now == before &&
                                 (now[7 + 40 * 30 + 50 / 8] & (0x80 >> (50 % 8)));
            before = now;
            return settled;
        },
        std::chrono::seconds(20)));

    HcDialogOptions o = rig.options();
    HcDialog d(o);
    auto* port = d.findChild<QComboBox*>("cb_port");
    port->showPopup();  // the running simulator joins the list
    port->hidePopup();
    const int i = port->findText("QV Zolt436-D simulator");
    ASSERT_GE(i, 0);
    port->setCurrentIndex(i);
    emit port->activated(i);
    d.get_hardcopy();
    ASSERT_TRUE(eventually_qt([&] { return !d.reading(); }, std::chrono::seconds(20)));
    EXPECT_EQ(d.status().toStdString(), "Hardcopy ready");
    const DibImage& pic = d.hardcopy();
    ASSERT_EQ(pic.width(), 240);
    ASSERT_EQ(pic.height(), 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 240; ++x) {
            const bool dark = now[7 + size_t(y) * 30 + size_t(x / 8)] & (0x80 >> (x % 8));
            ASSERT_EQ(dib_get_index(pic, x, y), dark ? 1u : 0u) << x << "," << y;
        }
}

}  // namespace
