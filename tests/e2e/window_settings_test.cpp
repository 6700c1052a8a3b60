// The settings files of the windowed programs read back as outside input: each program runs
// as a copy of its own in a fresh folder (where it keeps its settings), with a link
// directory, a home and a machine without serial ports of the test's own, and is ended by
// SIGTERM once its window is on the link.
//
// - A named pipe in place of the settings file: the program starts, says so in one line
//   naming the file, keeps its settings in the user's folder, and ends on SIGTERM.
// - A settings file too large to be one: the settings are not saved over it, and the
//   program says so in one line naming the file and the reason.
// - Stored sizes and places at the extremes: the program starts, ends with status 0, and
//   writes back a main window place on the screen; the places of windows that did not open
//   as they were stored.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "eventually.h"
#include "logged_run.h"
#include "platform/ini.h"
#include "proglink/link_core.h"
#include "scoped_environment.h"

namespace fs = std::filesystem;

namespace {

struct WindowProgram {
    const char* name;
    const char* settings;             // the settings file it keeps beside itself
    std::vector<const char*> beside;  // files of the build it needs beside it
    const char* section;              // of its stored places and sizes
    // Its stored places and sizes, with V for the value tried; empty when it keeps none.
    // Those of the main window come first, then those of windows that open at a start; those
    // of windows that do not (tool windows, panels, dialogs) come last and are kept as they
    // were stored.
    std::vector<const char*> geometry;
    size_t main_window = 0;  // how many of them are the main window's
    size_t opened = 0;       // how many of them are of windows that open at a start
};

const WindowProgram PROGRAMS[] = {
    {"Hardcopy", "Hardcopy.ini", {}, "Hardcopy", {"DialogPos=V,V", "PreviewPos=V,V"}, 1, 2},
    {"LomEditor",
     "LomEditor.ini",
     {"commands.ini"},
     "LomEditor",
     {"WindowPos=1,0,0,V,V", "CompMsgPos=V,V,V,V", "FindPos=V,V"},
     1,
     1},
    {"PixelForge",
     "PixelForge.ini",
     {},
     "PixelForge",
     {"WindowPos=1,0,0,V,V", "ColorboxPos=V,V", "MultidibboxPos=V,V"},
     1,
     1},
    {"GaugeMaker", "GaugeMaker.ini", {}, "GaugeMaker", {}, 0, 0},
    {"Zoltterminal",
     "Zoltterminal.INI",
     {},
     "Postion",
     {"width=V", "height=V", "top=V", "left=V"},
     4,
     4},
    {"Zolt436-D",
     "simulator.ini",
     {},
     "Zolt436-D",
     {"xpos=V", "ypos=V", "iopvisible=1", "iopx=V", "iopy=V", "custx=V", "custy=V"},
     2,
     5},
};

// A folder of the test's own, removed at its end.
struct TestFolder {
    std::string path;
    TestFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "window_settings_XXXXXX").string();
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

// One program in its folder: prepare() lays the folder out, run() starts it, waits for its
// window, ends it with SIGTERM and returns its wait status (-1: it did not end).
struct ProgramRun {
    const WindowProgram& p;
    TestFolder dir;
    std::string output;

    explicit ProgramRun(const WindowProgram& program) : p(program)
    {
        fs::create_directories(dir / "bin");
        fs::create_directories(dir / "home");
        const std::string built = DMS_BIN_DIR;
        fs::copy_file(built + "/" + p.name, bin(p.name));
        for (const char* file : p.beside)
            fs::copy_file(built + "/" + file, bin(file));
    }
    std::string bin(const std::string& name) const { return dir / ("bin/" + name); }
    std::string settings() const { return bin(p.settings); }
    std::string user_settings() const { return dir / ("home/dmsuite/" + std::string(p.settings)); }

    int run()
    {
        ScopedEnvironment environment;
        environment.set("DMS_LINK_DIR", dir / "link");
        environment.set("HOME", dir / "home");
        environment.set("XDG_CONFIG_HOME", dir / "home");
        environment.set("DMS_SYS_ROOT", dir / "no-system");
        environment.set("DMS_PORT_TABLE", dir / "ports.ini");
        environment.set("QT_QPA_PLATFORM", "offscreen");
        LinkPtr link = link_open(dir / "link");
        EXPECT_TRUE(link);
        if (!link)
            return -1;
        LoggedRun program(bin(p.name), {}, dir.path, dir / "output.txt");
        bool shown = false;
        const bool settled = eventually(
            [&] {
                for (const LinkEndpoint& e : link_list(*link))
                    shown = shown || e.pid == program.pid;
                return shown || waitpid(program.pid, nullptr, WNOHANG) != 0;
            },
            std::chrono::seconds(120));
        EXPECT_TRUE(settled && shown) << "its window never came: " << program.output();
        ::kill(program.pid, SIGTERM);
        const int status = program.wait();
        output = program.output();
        return status;
    }
};

// One line of output from the program that names the file and the reason.
bool said(const std::string& output, const std::string& program, const std::string& file,
          const std::string& reason)
{
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind(program + ": ", 0) == 0 && line.find(file) != std::string::npos &&
            line.find(reason) != std::string::npos)
            return true;
        start = end + 1;
    }
    return false;
}

bool is_built(const WindowProgram& p)
{
    return fs::exists(std::string(DMS_BIN_DIR) + "/" + p.name);
}

TEST(WindowSettingsSerial, ANamedPipeInPlaceOfTheSettingsIsNamedAndLeftAlone)
{
    for (const WindowProgram& p : PROGRAMS) {
        SCOPED_TRACE(p.name);
        if (!is_built(p))
            continue;
        ProgramRun r(p);
        ASSERT_EQ(::mkfifo(r.settings().c_str(), 0600), 0);
        EXPECT_EQ(r.run(), 0) << r.output;
        EXPECT_NE(r.output.find(r.settings() +
                                " is a named pipe, not a settings file: the "
                                "settings are kept in " +
                                r.user_settings() + "\n"),
                  std::string::npos)
            << r.output;
        EXPECT_TRUE(fs::is_regular_file(r.user_settings())) << "saved in the user's folder";
        EXPECT_EQ(fs::symlink_status(r.settings()).type(), fs::file_type::fifo);
    }
}

TEST(WindowSettingsSerial, ASaveRefusedOverAFileTooLargeIsSaid)
{
    for (const WindowProgram& p : PROGRAMS) {
        SCOPED_TRACE(p.name);
        if (!is_built(p))
            continue;
        ProgramRun r(p);
        // Sparse: far larger than a settings file, without the disk.
        std::ofstream(r.settings()) << "[" << p.section << "]\r\n";
        ASSERT_EQ(::truncate(r.settings().c_str(), off_t(1) << 30), 0);
        EXPECT_EQ(r.run(), 0) << r.output;
        EXPECT_TRUE(said(r.output, p.name, r.settings(), "too large for a settings file"))
            << r.output;
        EXPECT_EQ(fs::file_size(r.settings()), uintmax_t(1) << 30) << "left as it was";
    }
}

// Every number of a value.
std::vector<long long> numbers_of(const std::string& text)
{
    std::vector<long long> out;
    const char* s = text.c_str();
    while (*s) {
        char* end = nullptr;
        const long long v = std::strtoll(s, &end, 10);
        if (end == s) {
            ++s;
            continue;
        }
        out.push_back(v);
        s = end;
    }
    return out;
}

TEST(WindowSettingsSerial, StoredSizesAndPlacesAtTheExtremesComeBackOnTheScreen)
{
    // The offscreen platform's screen is 800 x 600: a window on it, its frame included, lies
    // within a few hundred pixels more.
    constexpr long long ON_SCREEN = 2000;
    for (const char* value : {"2147483647", "9223372036854775808", "-2147483648", "0"})
        for (const WindowProgram& p : PROGRAMS) {
            SCOPED_TRACE(std::string(p.name) + " " + value);
            if (!is_built(p) || p.geometry.empty())
                continue;
            ProgramRun r(p);
            std::string text = "[" + std::string(p.section) + "]\r\n";
            for (std::string line : p.geometry) {
                for (size_t at; (at = line.find('V')) != std::string::npos;)
                    line.replace(at, 1, value);
                text += line + "\r\n";
            }
            std::ofstream(r.settings(), std::ios::binary) << text;
            EXPECT_EQ(r.run(), 0) << r.output;
            IniFile ini;
            ASSERT_TRUE(ini_load(ini, r.settings()));
            for (size_t i = 0; i < p.geometry.size(); ++i) {
                std::string line = p.geometry[i];
                for (size_t at; (at = line.find('V')) != std::string::npos;)
                    line.replace(at, 1, value);
                const std::string key = line.substr(0, line.find('='));
                const std::string kept = ini_get_string(ini, p.section, key, "");
                if (i >= p.opened) {
                    EXPECT_EQ(key + "=" + kept, line) << "a window that did not open";
                }
                if (i < p.main_window) {
                    for (long long n : numbers_of(kept))
                        EXPECT_LE(std::llabs(n), ON_SCREEN) << key << "=" << kept;
                }
            }
        }
}

}  // namespace
