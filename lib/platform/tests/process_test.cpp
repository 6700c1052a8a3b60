/*
 * Tests how programs are started, waited for, found by name and wrapped in a terminal emulator,
 * mostly with real child processes. The children are a helper, process_echo, that leaves a record
 * in its working directory: that directory, "leader" or "member" for its session, a field that
 * reads "0" when none of our files reached it, then its arguments. A test starts the helper in a
 * temporary directory of its own, waits for the record and compares it field by field. Program
 * lookup and the choice of terminal need no child: they work on small scripts and environment
 * variables.
 */
#include "platform/process.h"
#include "path_tempdir.h"
#include "eventually.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The helper is looked for beside the running test program, so the tests do not depend on the
// directory they are run from.
std::string echo_helper()
{
    return path_join(path_program_dir(), "process_echo");
}

// Each NUL ends an entry, so empty entries survive and bytes after the last NUL are dropped:
// "a\0\0b" gives "a" and "". That keeps an empty last argument visible and lets arguments contain
// line breaks.
std::vector<std::string> split_nul(const std::string& bytes)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            out.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return out;
}

// The helper's record once it has been written (bounded wait for detached starts).
std::vector<std::string> echo_record(const PathTempDir& dir)
{
    std::string p = dir / "process_echo.out";
    // The outcome of the wait is not passed on. A test that depends on the record has to check its
    // size or content itself.
    eventually([&] { return fs::exists(p); });
    return split_nul(PathTempDir::read(p));
}

// ASSERT_EQ returns from the function it stands in, so a failure here ends this helper but not the
// test that called it.
void make_program(const std::string& path, mode_t mode = 0755)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\nexit 0\n";
    // chmod sets the exact mode whatever the umask is, which the tests of non-executable files
    // rely on. The stream above is a temporary, already closed by now.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

TEST(Process, ArgumentsArriveExactlyAsGiven)
{
    PathTempDir work;
    // Each string is one that a shell, or a command line joined and split again, would change:
    // quotes, expansions, a redirection, an empty argument, a line break, a byte outside ASCII.
    const std::vector<std::string> args = {
        "two words",
        "say \"hi\" 'there'",
        "$HOME",
        "*",
        "a;b && echo x > f",
        "`id`",
        "$(id)",
        "",
        "back\\slash\\",
        "line\nbreak",
        "\xe4\xb0 8-bit",
    };
    std::vector<std::string> argv{echo_helper()};
    argv.insert(argv.end(), args.begin(), args.end());

    // A descriptor we hold open (as a serial port would be) must not reach the child.
    int held = open("/dev/null", O_RDONLY);
    // It is opened without O_CLOEXEC, so a plain fork and exec would hand it on. It must stay open
    // until proc_start has returned, or the "0" expected below would prove nothing.
    ASSERT_GE(held, 0);
    ProcStart s = proc_start(argv, work.path(), ProcMode::Waitable);
    close(held);
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    // The helper's exit code is the number of its arguments, here 11, so the count is checked even
    // before the record is read.
    EXPECT_EQ(proc_wait(s.pid, -1), int(args.size()));

    std::vector<std::string> rec = echo_record(work);
    ASSERT_EQ(rec.size(), args.size() + 3);
    EXPECT_EQ(rec[0], fs::canonical(work.path()).string());  // the working directory applied
    // A waitable child stays in our session. A detached one leads its own and reads "leader".
    EXPECT_EQ(rec[1], "member");
    EXPECT_EQ(rec[2], "0");
    for (size_t i = 0; i < args.size(); ++i)
        EXPECT_EQ(rec[i + 3], args[i]) << "argument " << i;
    // Nothing was expanded or redirected by a shell.
    EXPECT_FALSE(fs::exists(work / "f"));
}

TEST(Process, DetachedProgramRunsInItsOwnSessionAndIsReaped)
{
    PathTempDir work;
    // Without a mode argument the program starts detached.
    ProcStart s = proc_start({echo_helper(), "x"}, work.path());
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    std::vector<std::string> rec = echo_record(work);
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[1], "leader");
    // The background reaper collects it: the process entry goes away.
    std::string proc = "/proc/" + std::to_string(s.pid);
    // An ended child keeps its /proc entry as a zombie until somebody waits for it, so the entry's
    // disappearance shows that it was collected.
    EXPECT_TRUE(eventually([&] { return !fs::exists(proc); }));
}

TEST(Process, DetachedProgramKeepsNoneOfTheCallersFiles)
{
    // A caller reading our output through a pipe (`compiler | tail`) must not wait for a
    // program we started: the child reads and writes the null device.
    PathTempDir work;
    // With --stay the helper keeps running after writing its record, so its descriptors can still
    // be looked up in /proc.
    ProcStart s = proc_start({echo_helper(), "--stay"}, work.path());
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    // Only the wait matters here: once the record exists, the helper itself is running and its
    // descriptors are the ones it was given.
    echo_record(work);
    for (int fd : {0, 1, 2})
        EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(s.pid) + "/fd/" + std::to_string(fd)),
                  "/dev/null")
            << "descriptor " << fd;
    ASSERT_EQ(kill(s.pid, SIGTERM), 0);
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(s.pid)); }));
}

TEST(Process, WaitTimesOutAndReportsSignals)
{
    PathTempDir work;
    ProcStart s = proc_start({echo_helper(), "--stay"}, work.path(), ProcMode::Waitable);
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    echo_record(work);
    // A time of 0 only asks, 20 waits that many milliseconds, and -1 waits until the child ends.
    EXPECT_EQ(proc_wait(s.pid, 0), PROC_STILL_RUNNING);
    EXPECT_EQ(proc_wait(s.pid, 20), PROC_STILL_RUNNING);
    ASSERT_EQ(kill(s.pid, SIGTERM), 0);
    // A child ended by a signal is reported as shells do it, 128 plus the signal number: 143 for
    // SIGTERM.
    EXPECT_EQ(proc_wait(s.pid, -1), 128 + SIGTERM);
    EXPECT_EQ(proc_wait(s.pid, 0), PROC_WAIT_FAILED);  // already collected
}

TEST(Process, StartFailuresAreReported)
{
    PathTempDir tmp;
    make_program(tmp / "plain.txt", 0644);
    // Directories normally carry execute bits too, so a check of the permission alone would take
    // this one for a program.
    fs::create_directories(tmp / "adir");
    const struct {
        std::vector<std::string> argv;
        std::string workdir;
        // In these texts / binds tighter than +, so the path is joined first and the words are put
        // in front of it.
        std::string error;
    } cases[] = {
        {{}, "", "no program given"},
        {{""}, "", "no program given"},
        {{tmp / "missing"}, "", "program not found: " + tmp / "missing"},
        {{tmp / "plain.txt"}, "", "not an executable program: " + tmp / "plain.txt"},
        {{tmp / "adir"}, "", "not an executable program: " + tmp / "adir"},
        {{echo_helper()}, tmp / "nowhere", "no such working directory: " + tmp / "nowhere"},
    };
    for (const auto& c : cases) {
        ProcStart s = proc_start(c.argv, c.workdir, ProcMode::Waitable);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(platform_failure_text(s.failure), c.error);
        // No process may be left behind by a failed start, and the pid must not look like one that
        // can be waited for or signalled.
        EXPECT_EQ(s.pid, -1);
    }
}

// A name is matched without regard to case, with backslashes as separators and one ".exe" dropped:
// "Tools\hardcopy.exe" finds tools/Hardcopy. "Pixterm.exe.exe" still ends in ".exe" after that and
// matches nothing.
TEST(Process, FindsSuiteProgramsByWindowsNames)
{
    PathTempDir bin;
    make_program(bin / "Pixterm");
    make_program(bin / "LOM436-D");
    make_program(bin / "tools/Hardcopy");
    // The name matches but the file is not executable, so the lookup must pass it over.
    make_program(bin / "notes", 0644);
    const struct {
        const char* name;
        const char* want;  // empty: not found
    } cases[] = {
        {"Pixterm", "Pixterm"},
        {"pixterm.exe", "Pixterm"},
        {"PIXTERM.EXE", "Pixterm"},
        {"lom436-d", "LOM436-D"},
        {"Tools\\hardcopy.exe", "tools/Hardcopy"},
        {"Pixterm.exe.exe", ""},
        {"Zoltterminal.exe", ""},
        {"notes", ""},
        {"nodir\\Pixterm.exe", ""},
        {"C:\\Programs\\Pixterm.exe", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        PathResult r = proc_find_program(c.name, bin.path());
        if (c.want[0]) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << platform_failure_text(r.failure);
            // The result has the spelling found on disk, not the one asked for, since Linux file
            // names are case-sensitive.
            EXPECT_EQ(r.path, bin / c.want) << c.name;
        } else {
            EXPECT_FALSE(r.ok()) << c.name << " gave " << r.path;
            EXPECT_FALSE(platform_failure_text(r.failure).empty());
        }
    }
    EXPECT_EQ(platform_failure_text(proc_find_program("zoltterminal", bin.path()).failure),
              "program not found: zoltterminal in " + bin.path());

    // Without a directory the suite's own directory is searched.
    PathResult self = proc_find_program("PROCESS_ECHO.exe");
    EXPECT_TRUE(self.ok()) << platform_failure_text(self.failure);
    EXPECT_EQ(self.path, echo_helper());
}

// A backslash is special only in a run that leads up to a quote, so Windows paths pass unchanged.
// In "say ""hi""" plus a closing quote, each doubled quote inside the quotes gives one literal
// quote, and the last one closes the argument.
TEST(Process, SplitsCommandLinesLikeWindowsPrograms)
{
    using V = std::vector<std::string>;
    const struct {
        const char* text;
        V want;
    } cases[] = {
        {"", V{}},
        {"  \t ", V{}},
        {"-c3 -b115200 -p64", V{"-c3", "-b115200", "-p64"}},
        {"\"C:\\My Files\\a.lmc\" -m 1234", V{"C:\\My Files\\a.lmc", "-m", "1234"}},
        {"a\\\\b c\\d", V{"a\\\\b", "c\\d"}},     // backslashes before no quote: literal
        {"\"a\\\\\" b", V{"a\\", "b"}},           // 2n backslashes + quote
        {"a\\\"b", V{"a\"b"}},                    // 2n+1 backslashes + quote
        {"\"say \"\"hi\"\"\"", V{"say \"hi\""}},  // doubled quote inside quotes
        {"x\"y z\"w", V{"xy zw"}},                // quotes inside a word
        {"\"\"", V{""}},                          // an empty argument
        {"\"open", V{"open"}},                    // unclosed quote
        {"$HOME * ;", V{"$HOME", "*", ";"}},      // nothing expanded
    };
    for (const auto& c : cases)
        EXPECT_EQ(proc_split_args(c.text), c.want) << c.text;
}

TEST(Process, TerminalEmulatorChoice)
{
    PathTempDir tmp;
    const std::vector<std::string> argv{"/bin/Pixterm", "LOM436-D"};
    // The search path holds just the temporary directory, so emulators installed on the machine
    // cannot influence the choice.
    ScopedEnv path("PATH", tmp.path().c_str());
    {
        // This file is never created: an emulator named in DMS_TERMINAL is taken as given, without
        // a check that it exists.
        const std::string emulator = tmp / "term";
        // The setting is split like a command line, so the quoted title stays one argument.
        ScopedEnv term("DMS_TERMINAL", (emulator + " --title \"Pix term\" -e").c_str());
        EXPECT_EQ(proc_terminal_argv(argv),
                  (std::vector<std::string>{emulator, "--title", "Pix term", "-e", "/bin/Pixterm",
                                            "LOM436-D"}));
    }
    {
        ScopedEnv term("DMS_TERMINAL", "none");
        EXPECT_EQ(proc_terminal_argv(argv), argv);
    }
    ScopedEnv term("DMS_TERMINAL", nullptr);
    // Either display variable could count as a desktop, so the one from the tester's own session
    // has to go before the case without a desktop.
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    make_program(tmp / "xterm");
    make_program(tmp / "konsole");
    {
        ScopedEnv display("DISPLAY", nullptr);
        EXPECT_EQ(proc_terminal_argv(argv), argv);  // no desktop: run it directly
    }
    ScopedEnv display("DISPLAY", ":9");
    // Both emulators are present, and konsole is preferred to xterm. Once x-terminal-emulator
    // exists it comes before both.
    EXPECT_EQ(proc_terminal_argv(argv),
              (std::vector<std::string>{tmp / "konsole", "-e", "/bin/Pixterm", "LOM436-D"}));
    make_program(tmp / "x-terminal-emulator");
    EXPECT_EQ(proc_terminal_argv(argv)[0], tmp / "x-terminal-emulator");
    fs::remove(tmp / "x-terminal-emulator");
    fs::remove(tmp / "konsole");
    fs::remove(tmp / "xterm");
    EXPECT_EQ(proc_terminal_argv(argv), argv);  // none installed
}

TEST(Process, ConsoleProgramsOpenInTheChosenTerminal)
{
    PathTempDir work;
    // The helper plays the terminal emulator. Its path is quoted because it may contain spaces,
    // which would otherwise split it.
    std::string term = "\"" + echo_helper() + "\" --as-terminal";
    ScopedEnv env("DMS_TERMINAL", term.c_str());

    ProcStart s = proc_start_console({echo_helper(), "Zolt436-D"}, work.path());
    ASSERT_TRUE(s.ok()) << platform_failure_text(s.failure);
    std::vector<std::string> rec = echo_record(work);
    // The record is the terminal's: its own option first, then the program to show and that
    // program's argument. "leader" shows that console programs start detached.
    EXPECT_EQ(rec, (std::vector<std::string>{fs::canonical(work.path()).string(), "leader", "0",
                                             "--as-terminal", echo_helper(), "Zolt436-D"}));

    // A missing program is reported here, not left to the terminal's window.
    ProcStart missing = proc_start_console({work / "Pixterm"}, work.path());
    EXPECT_EQ(platform_failure_text(missing.failure), "program not found: " + work / "Pixterm");

    // Without a terminal emulator nothing starts, and the message says how to name one.
    ScopedEnv none("DMS_TERMINAL", nullptr);
    ScopedEnv display("DISPLAY", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    std::vector<std::string> argv{echo_helper(), "LOM436-D"};
    PlatformFailure failure;
    // Where proc_terminal_argv hands back the command unchanged when there is no terminal, this
    // call fails and fills in the reason.
    EXPECT_FALSE(proc_console_argv(argv, &failure));
    EXPECT_EQ(failure.code, PlatformError::NO_TERMINAL);
    const std::string why = platform_failure_text(failure);
    EXPECT_NE(why.find("DMS_TERMINAL"), std::string::npos) << why;
    EXPECT_NE(why.find("process_echo"), std::string::npos) << why;
    ProcStart unseen = proc_start_console({echo_helper(), "x"}, work.path());
    // The start must give the same sentence as the check above, so a user reads one message
    // whichever call found the problem.
    EXPECT_EQ(platform_failure_text(unseen.failure), why);
    EXPECT_EQ(unseen.pid, -1);
}

}  // namespace
