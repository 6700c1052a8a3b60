// The program itself: a second start brings the running viewer to the front and ends.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "applink/app_window.h"
#include "eventually.h"
#include "piped_run.h"
#include "hc_dialog.h"
#include "platform/process.h"
#include "support/pty_module.h"
#include "x_window.h"

namespace {

int viewers(Link& link)
{
    int n = 0;
    for (const LinkEndpoint& e : link_list(link))
        n += e.cls == HC_DIALOG_CLASS;
    return n;
}

TEST(HcProgram, SecondStartBringsTheFirstToTheFrontAndEnds)
{
    PtyTempDir dir;
    LinkPtr link = link_open(dir / "link");
    ASSERT_TRUE(link);
    const std::string program = std::string(DMS_BIN_DIR) + "/Hardcopy";
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    ProcStart first = proc_start({program}, dir.path(), ProcMode::Waitable);
    ASSERT_TRUE(first.ok()) << platform_failure_text(first.failure);
    const bool up = eventually([&] { return viewers(*link) == 1; }, std::chrono::seconds(30));
    uint64_t stamp = 0;
    for (const LinkEndpoint& e : link_list(*link))
        if (e.cls == HC_DIALOG_CLASS)
            stamp = e.stamp;
    ProcStart second = proc_start({program}, dir.path(), ProcMode::Waitable);
    unsetenv("DMS_LINK_DIR");
    ASSERT_TRUE(second.ok()) << platform_failure_text(second.failure);
    EXPECT_TRUE(up);
    EXPECT_EQ(proc_wait(second.pid, 30000), 0);
    EXPECT_EQ(viewers(*link), 1);
    // The first one was asked to the front: its activation stamp moved on.
    EXPECT_TRUE(eventually([&] {
        for (const LinkEndpoint& e : link_list(*link))
            if (e.cls == HC_DIALOG_CLASS && e.stamp > stamp)
                return true;
        return false;
    }));
    ::kill(first.pid, SIGTERM);
    EXPECT_NE(proc_wait(first.pid, 30000), PROC_STILL_RUNNING);
}

// A program of the test's own (the virtual X server, the window manager), ended at the end.
struct Helper {
    pid_t pid = -1;
    ~Helper()
    {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            proc_wait(pid, 10000);
        }
    }
};

std::string settings_line(const std::string& ini, const std::string& key)
{
    std::ifstream in(ini);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return "";
}

// True once the X server with the given pid serves display number n: its lock file names it
// and a client is answered (the lock and the socket come before the server takes clients).
// The server is started with -noreset: one that resets when its last client leaves refuses
// the next one for that moment.
bool x_server_holds(int n, pid_t pid, const std::string& xprop)
{
    std::ifstream lock("/tmp/.X" + std::to_string(n) + "-lock");
    long holder = 0;
    return (lock >> holder) && holder == pid &&
           piped_run({xprop, "-display", ":" + std::to_string(n), "-root", "_NET_WM_NAME"}, "",
                     10000)
                   .exit == 0;
}

// A window's frame on the screen as the window manager put it: x, y, width, height.
std::array<int, 4> frame_of(const std::string& display, const std::string& title)
{
    const XWindow w = x_window(title, display);
    return {w.x - w.left, w.y - w.top, w.width + w.left + w.right, w.height + w.top + w.bottom};
}

// A virtual X server with a window manager, for the test's own viewers: DISPLAY, the Qt
// platform and the program link's directory point at it while it lives.
struct XDesktop {
    std::string skip;  // why there is none (tools missing); empty when there is one
    std::string display, xprop;
    Helper server, manager;
    std::string keep_display;
    bool had_display = false;

    explicit XDesktop(const PtyTempDir& dir)
    {
        namespace fs = std::filesystem;
        const std::string xvfb = proc_find_on_path("Xvfb"), wm = proc_find_on_path("openbox"),
                          xwininfo = proc_find_on_path("xwininfo");
        xprop = proc_find_on_path("xprop");
        if (xvfb.empty() || wm.empty() || xprop.empty() || xwininfo.empty()) {
            skip = "Xvfb, openbox, xprop and xwininfo are needed (scripts/install-deps.sh "
                   "installs them)";
            return;
        }
        // A server started on a number that looked free can lose it to another server started
        // at the same moment (the other tests' servers pick their own numbers); it then ends
        // at once, and the socket found is the other one's. The display is ours once its lock
        // names us. Only a lock makes a number taken: a socket left by a server that was
        // killed is taken over by the next server of that number.
        int number = -1;
        for (int tries = 0, n = 300 + int(::getpid() % 600); server.pid < 0 && tries < 20;
             ++tries, ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock"))
                continue;
            const pid_t pid = proc_start({xvfb, ":" + std::to_string(n), "-nolisten", "tcp",
                                          "-noreset", "-screen", "0", "1024x768x24"},
                                         dir.path(), ProcMode::Waitable)
                                  .pid;
            bool ours = false;
            eventually(
                [&] {
                    ours = x_server_holds(n, pid, xprop);
                    return ours || proc_wait(pid, 0) != PROC_STILL_RUNNING;
                },
                std::chrono::seconds(30));
            if (ours) {
                server.pid = pid;
                number = n;
            } else if (proc_wait(pid, 0) == PROC_STILL_RUNNING) {
                ::kill(pid, SIGTERM);
                proc_wait(pid, 10000);
            }
        }
        if (server.pid < 0)
            return;
        display = ":" + std::to_string(number);
        if (const char* old = std::getenv("DISPLAY")) {
            had_display = true;
            keep_display = old;
        }
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
        manager.pid = proc_start({wm}, dir.path(), ProcMode::Waitable).pid;
    }
    ~XDesktop()
    {
        if (display.empty())
            return;
        if (had_display)
            setenv("DISPLAY", keep_display.c_str(), 1);
        else
            unsetenv("DISPLAY");
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        unsetenv("DMS_LINK_DIR");
    }
    // The manager has taken the screen once it names its check window on the root; a viewer
    // shown before that is placed by nobody.
    bool managed() const
    {
        return eventually(
            [&] {
                return piped_run({xprop, "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"},
                                 "", 10000)
                           .output.find("window id") != std::string::npos;
            },
            std::chrono::seconds(30));
    }
    // Framed by the window manager.
    bool framed(const char* title) const
    {
        return eventually(
            [&] {
                return piped_run({xprop, "-display", display, "-name", title, "_NET_FRAME_EXTENTS"},
                                 "", 10000)
                           .output.find(" = ") != std::string::npos;
            },
            std::chrono::seconds(30));
    }
};

// The viewer copied into a folder of its own, on a virtual X server with a window manager,
// and the program link it shows its windows on.
class HcOnDesk : public ::testing::Test {
protected:
    PtyTempDir dir;
    std::string program = dir / "bin/Hardcopy";
    std::string ini = dir / "bin/Hardcopy.ini";
    std::unique_ptr<XDesktop> shown;
    LinkPtr link;

    void SetUp() override
    {
        namespace fs = std::filesystem;
        fs::create_directories(dir / "bin");
        fs::copy_file(std::string(DMS_BIN_DIR) + "/Hardcopy", program);
        shown = std::make_unique<XDesktop>(dir);
        if (!shown->skip.empty())
            GTEST_SKIP() << shown->skip;
        ASSERT_FALSE(shown->display.empty()) << "no virtual X server started";
        ASSERT_TRUE(shown->managed());
        link = link_open(dir / "link");
        ASSERT_TRUE(link);
    }
    void TearDown() override
    {
        link.reset();
        shown.reset();
    }
};

// Under a window manager a place given before a window first shows can be taken for its
// inside: the dialog then crept up by its title bar at every start. Both windows must come
// back where they were; at the first start the preview lies beside the dialog, not under it.
TEST_F(HcOnDesk, DialogAndPreviewKeepTheirPlacesUnderAWindowManager)
{
    const XDesktop& desk = *shown;
    std::string dialog_pos, preview_pos;
    for (int round = 0; round < 2; ++round) {
        Helper viewer;
        viewer.pid = proc_start({program}, dir.path(), ProcMode::Waitable).pid;
        uint32_t dialog = 0;
        ASSERT_TRUE(
            eventually([&] { return (dialog = app_find_class(*link, HC_DIALOG_CLASS)) != 0; },
                       std::chrono::seconds(30)));
        // Framed by the window manager before it closes.
        EXPECT_TRUE(desk.framed(HC_DIALOG_TITLE));
        // The preview's frame starts right of the dialog's.
        const std::array<int, 4> d = frame_of(desk.display, HC_DIALOG_TITLE),
                                 p = frame_of(desk.display, HC_PREVIEW_TITLE);
        EXPECT_GE(p[0], d[0] + d[2]) << "start " << round + 1 << ": the dialog at " << d[0]
                                     << " is " << d[2] << " wide, the preview at " << p[0];
        ASSERT_TRUE(app_close_window(*link, dialog));
        EXPECT_EQ(proc_wait(viewer.pid, 30000), 0);
        viewer.pid = -1;
        if (round == 0) {
            dialog_pos = settings_line(ini, "DialogPos");
            preview_pos = settings_line(ini, "PreviewPos");
            EXPECT_EQ(dialog_pos, "100,60");
            EXPECT_NE(preview_pos, "550,60");
        }
        EXPECT_EQ(settings_line(ini, "DialogPos"), dialog_pos) << "after start " << round + 1;
        EXPECT_EQ(settings_line(ini, "PreviewPos"), preview_pos) << "after start " << round + 1;
    }
}

// Esc in the dialog ends the program, its preview with it, and keeps the settings: the next
// start shows a dialog of its own (a viewer left running with a hidden dialog would take the
// next start's hand-over and show nothing).
TEST_F(HcOnDesk, EscEndsTheProgramAndTheNextStartShowsItsDialog)
{
    const XDesktop& desk = *shown;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("start " + std::to_string(round + 1));
        Helper viewer;
        viewer.pid = proc_start({program}, dir.path(), ProcMode::Waitable).pid;
        ASSERT_GT(viewer.pid, 0);
        // This start's own dialog, shown and framed.
        ASSERT_TRUE(eventually(
            [&] {
                for (const LinkEndpoint& e : link_list(*link))
                    if (e.cls == HC_DIALOG_CLASS && e.pid == viewer.pid)
                        return true;
                return false;
            },
            std::chrono::seconds(30)));
        ASSERT_TRUE(desk.framed(HC_DIALOG_TITLE));
        XWindow w;
        ASSERT_TRUE(
            eventually([&] { return (w = x_window(HC_DIALOG_TITLE, desk.display)).viewable; },
                       std::chrono::seconds(30)));
        ASSERT_TRUE(x_press_key(w, 0xff1b, desk.display));  // Escape
        EXPECT_EQ(proc_wait(viewer.pid, 30000), 0) << "the viewer kept running";
        viewer.pid = -1;
        EXPECT_FALSE(x_window(HC_PREVIEW_TITLE, desk.display).found);
        EXPECT_EQ(settings_line(ini, "DialogPos"), "100,60");
    }
}

}  // namespace
