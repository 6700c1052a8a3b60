// The program itself: a second start brings the running viewer to the front and ends.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Under a window manager a place given before a window first shows can be taken for its
// inside: the dialog then crept up by its title bar at every start. Both windows must come
// back where they were; at the first start the preview lies beside the dialog, not under it.
TEST(HcProgram, DialogAndPreviewKeepTheirPlacesUnderAWindowManager)
{
    const std::string xvfb = proc_find_on_path("Xvfb"), wm = proc_find_on_path("openbox"),
                      xprop = proc_find_on_path("xprop"), xwininfo = proc_find_on_path("xwininfo");
    if (xvfb.empty() || wm.empty() || xprop.empty() || xwininfo.empty())
        GTEST_SKIP() << "Xvfb, openbox, xprop and xwininfo are needed (scripts/install-deps.sh "
                        "installs them)";
    PtyTempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir / "bin");
    const std::string program = dir / "bin/Hardcopy";
    fs::copy_file(std::string(DMS_BIN_DIR) + "/Hardcopy", program);
    const std::string ini = dir / "bin/Hardcopy.ini";

    // A server started on a number that looked free can lose it to another server started at
    // the same moment (the other tests' servers pick their own numbers); it then ends at once,
    // and the socket found is the other one's. The display is ours once its lock names us.
    Helper server, manager;
    int number = -1;
    for (int tries = 0, n = 300 + int(::getpid() % 600); server.pid < 0 && tries < 20;
         ++tries, ++n) {
        if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
            fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
            continue;
        const pid_t pid = proc_start({xvfb, ":" + std::to_string(n), "-nolisten", "tcp", "-noreset",
                                      "-screen", "0", "1024x768x24"},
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
    ASSERT_GT(server.pid, 0) << "no virtual X server started";
    const std::string display = ":" + std::to_string(number);
    const char* old_display = std::getenv("DISPLAY");
    const std::string keep_display = old_display ? old_display : "";
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("DMS_LINK_DIR", (dir / "link").c_str(), 1);
    manager.pid = proc_start({wm}, dir.path(), ProcMode::Waitable).pid;
    // The manager has taken the screen once it names its check window on the root; a viewer
    // shown before that is placed by nobody.
    ASSERT_TRUE(eventually(
        [&] {
            return piped_run({xprop, "-display", display, "-root", "_NET_SUPPORTING_WM_CHECK"}, "",
                             10000)
                       .output.find("window id") != std::string::npos;
        },
        std::chrono::seconds(30)));
    LinkPtr link = link_open(dir / "link");
    ASSERT_TRUE(link);
    std::string dialog_pos, preview_pos;
    for (int round = 0; round < 2; ++round) {
        Helper viewer;
        viewer.pid = proc_start({program}, dir.path(), ProcMode::Waitable).pid;
        uint32_t dialog = 0;
        ASSERT_TRUE(
            eventually([&] { return (dialog = app_find_class(*link, HC_DIALOG_CLASS)) != 0; },
                       std::chrono::seconds(30)));
        // Framed by the window manager before it closes.
        EXPECT_TRUE(eventually(
            [&] {
                return piped_run({xprop, "-display", display, "-name", HC_DIALOG_TITLE,
                                  "_NET_FRAME_EXTENTS"},
                                 "", 10000)
                           .output.find(" = ") != std::string::npos;
            },
            std::chrono::seconds(30)));
        // The preview's frame starts right of the dialog's.
        const std::array<int, 4> d = frame_of(display, HC_DIALOG_TITLE),
                                 p = frame_of(display, HC_PREVIEW_TITLE);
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
    if (old_display)
        setenv("DISPLAY", keep_display.c_str(), 1);
    else
        unsetenv("DISPLAY");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("DMS_LINK_DIR");
}

}  // namespace
