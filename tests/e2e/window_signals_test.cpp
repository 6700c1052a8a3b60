// The windowed programs ended by SIGTERM or SIGHUP, as a session's end or a closed terminal
// ends them: each ends as a close of its window does, without a question, with status 0; its
// settings are written and its program-link entries are gone. Each program runs as a copy of
// its own in a fresh folder (where it keeps its settings), with a link directory, a home and
// a machine without serial ports of the test's own.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "eventually.h"
#include "platform/process.h"
#include "proglink/link_core.h"
#include "scoped_environment.h"

namespace fs = std::filesystem;

namespace {

struct WindowProgram {
    const char* name;
    const char* settings;             // the settings file it keeps beside itself
    std::vector<const char*> beside;  // files of the build it needs beside it
};

const WindowProgram PROGRAMS[] = {
    {"Hardcopy", "Hardcopy.ini", {}},         {"LomEditor", "LomEditor.ini", {"commands.ini"}},
    {"PixelForge", "PixelForge.ini", {}},     {"GaugeMaker", "GaugeMaker.ini", {}},
    {"Zoltterminal", "Zoltterminal.INI", {}},
};

// A folder of the test's own, removed at its end.
struct TestFolder {
    std::string path;
    TestFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "window_signals_XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TestFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

// A started program that is killed at the end if it is still running.
struct Running {
    pid_t pid = -1;
    ~Running()
    {
        if (pid > 0 && proc_wait(pid, 0) == PROC_STILL_RUNNING) {
            ::kill(pid, SIGKILL);
            proc_wait(pid, 30000);
        }
    }
};

const char* signal_name(int sig)
{
    return sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

TEST(WindowProgramsSerial, AnEndingSignalClosesTheWindowWritesTheSettingsAndLeavesTheLink)
{
    for (const WindowProgram& p : PROGRAMS)
        for (int sig : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(p.name) + " " + signal_name(sig));
            const std::string built = DMS_BIN_DIR;
            if (!fs::exists(built + "/" + p.name))
                GTEST_SKIP() << p.name << " is not built";
            TestFolder dir;
            ASSERT_FALSE(dir.path.empty());
            fs::create_directories(dir / "bin");
            fs::create_directories(dir / "home");
            fs::copy_file(built + "/" + p.name, dir / ("bin/" + std::string(p.name)));
            for (const char* file : p.beside)
                fs::copy_file(built + "/" + file, dir / ("bin/" + std::string(file)));
            ScopedEnvironment environment;
            environment.set("DMS_LINK_DIR", dir / "link");
            environment.set("HOME", dir / "home");
            environment.set("XDG_CONFIG_HOME", dir / "home");
            environment.set("DMS_SYS_ROOT", dir / "no-system");
            environment.set("DMS_PORT_TABLE", dir / "ports.ini");
            environment.set("QT_QPA_PLATFORM", "offscreen");
            LinkPtr link = link_open(dir / "link");
            ASSERT_TRUE(link);

            Running program;
            const ProcStart started =
                proc_start({dir / ("bin/" + std::string(p.name))}, dir.path, ProcMode::Waitable);
            ASSERT_TRUE(started.ok()) << platform_failure_text(started.failure);
            program.pid = started.pid;
            // Its windows, once it can be found over the link.
            std::vector<uint32_t> windows;
            ASSERT_TRUE(eventually(
                [&] {
                    windows.clear();
                    for (const LinkEndpoint& e : link_list(*link))
                        if (e.pid == program.pid)
                            windows.push_back(e.handle);
                    return !windows.empty() || proc_wait(program.pid, 0) != PROC_STILL_RUNNING;
                },
                std::chrono::seconds(120)));
            ASSERT_FALSE(windows.empty()) << "ended before it showed";
            ASSERT_FALSE(fs::exists(dir / ("bin/" + std::string(p.settings))));

            ::kill(program.pid, sig);
            EXPECT_EQ(proc_wait(program.pid, 120000), 0);
            EXPECT_TRUE(fs::exists(dir / ("bin/" + std::string(p.settings))));
            for (uint32_t w : windows)
                for (const char* part : {"info", "sock", "lock"})
                    EXPECT_FALSE(fs::exists(link_endpoint_file(dir / "link", w, part)))
                        << w << "." << part;
        }
}

}  // namespace
