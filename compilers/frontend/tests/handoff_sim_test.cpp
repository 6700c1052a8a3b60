// Simulator hand-off: the SIMULATOR line's program, starting it with the upload file's full
// path, a missing or failing program, a program that ends with an error at its start, and a
// running simulator window of the model.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "eventually.h"

#include "applink/pipe_msg.h"
#include "applink/pipe_text.h"
#include "proglink/link_core.h"

#include "frontend/compiler_profile.h"
#include "frontend/handoff_sim.h"
#include "support/test_profile.h"

namespace {

struct FakeSystem {
    std::vector<std::string> programs;  // files that exist
    bool start_fails = false;
    std::vector<std::string> windows;               // classes of running simulator windows
    HandoffOpen open = HandoffOpen::TAKEN;          // how a running window takes the path
    bool slow = false;                              // the wait for a window or a start is long
    std::vector<std::vector<std::string>> started;  // program, then its arguments
    std::vector<std::pair<std::string, std::string>> opened;  // class, text

    void install(CompileContext& ctx)
    {
        HandoffHost& host = ctx.io.handoff;
        host.find_program = [this](const std::string& p) {
            for (const std::string& have : programs)
                if (have == p)
                    return p;
            return std::string();
        };
        host.launch = [this](const std::string& p, const std::vector<std::string>& args,
                             const HandoffSaid& said) {
            AppLaunched r;
            if (slow)
                said();
            if (start_fails) {
                r.error = "no permission";
                return r;
            }
            std::vector<std::string> call = {p};
            call.insert(call.end(), args.begin(), args.end());
            started.push_back(call);
            r.up = AppUp::WINDOW;
            return r;
        };
        host.open_in_window = [this](const std::string& cls, const std::string& text,
                                     const HandoffSaid& said) {
            for (const std::string& w : windows)
                if (w == cls) {
                    opened.emplace_back(cls, text);
                    if (slow)
                        said();
                    return open;
                }
            return HandoffOpen::NO_WINDOW;
        };
    }
};

void simulator_line(CompileContext& ctx, const std::string& line)
{
    ctx.line = line;
    ctx.cursor = 0;
    kw_simulator(ctx, KeywordEntry{"SIMULATOR", 4, true});
}

}  // namespace

TEST(SimulatorLine, ProgramNames)
{
    struct Case {
        int row;
        std::string line;
        std::string program;  // with $PROG for the compiler's directory, $WORK for the work folder
    } cases[] = {
        {MODULE_ZOLT436_D, "SIMULATOR", "$PROG/Zolt436-D.EXE"},
        {MODULE_ZOLT418_C, "simulator ; comment", "$PROG/Zolt418-C.EXE"},
        {MODULE_ZOLT436_D, "SIMULATOR <MySim.exe>", "$PROG/MySim.exe"},
        {MODULE_ZOLT436_D, "SIMULATOR <sim\\Zolt436-D.EXE>", "$WORK/sim/Zolt436-D.EXE"},
        {MODULE_ZOLT436_D, "SIMULATOR <a\\..\\b\\s.exe>", "$WORK/b/s.exe"},
        {MODULE_ZOLT436_D, "SIMULATOR </sims/x>", "/sims/x"},
        {-1, "SIMULATOR <MySim.exe>", "$PROG/MySim.exe"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        CompileContext& ctx = t.fresh();
        ctx.io.program_dir = "/suite/bin";
        ctx.module_row = c.row;
        simulator_line(ctx, c.line);
        std::string want = c.program;
        if (want.rfind("$PROG", 0) == 0)
            want.replace(0, 5, "/suite/bin");
        if (want.rfind("$WORK", 0) == 0)
            want.replace(0, 5, t.work);
        EXPECT_EQ(ctx.options.simulator_program, want) << c.line;
        EXPECT_EQ(ctx.error_count, 0) << c.line;
    }
}

TEST(SimulatorLine, WithoutNameBeforeTheModuleLineIsAnError)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    simulator_line(ctx, "SIMULATOR");
    EXPECT_EQ(ctx.error_count, 1);
    EXPECT_EQ(ctx.options.simulator_program, "");
    EXPECT_NE(t.host.console.find("No module defined !"), std::string::npos);
}

TEST(SimulatorLine, LaterLineReplacesTheProgram)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    ctx.io.program_dir = "/suite/bin/";
    ctx.module_row = MODULE_ZOLT422_D;
    simulator_line(ctx, "SIMULATOR <first>");
    simulator_line(ctx, "SIMULATOR");
    EXPECT_EQ(ctx.options.simulator_program, "/suite/bin/Zolt422-D.EXE");
}

TEST(Handoff, StartsTheProgramWithTheFullUploadPath)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    FakeSystem sys;
    sys.install(ctx);
    sys.programs = {"/suite/bin/Zolt436-D.EXE"};
    sys.windows = {"Zolt436-D"};  // a running window does not matter when a program is named
    ctx.module_row = MODULE_ZOLT436_D;
    ctx.options.simulator_program = "/suite/bin/Zolt436-D.EXE";
    ctx.upload_path = "sub/demo.EEP";
    EXPECT_TRUE(handoff_run(ctx, "\r\nstart Zolt-Simulation\r\n"));
    ASSERT_EQ(sys.started.size(), 1u);
    EXPECT_EQ(sys.started[0],
              (std::vector<std::string>{"/suite/bin/Zolt436-D.EXE", t.work + "/sub/demo.EEP"}));
    EXPECT_TRUE(sys.opened.empty());
    EXPECT_EQ(t.host.console, "\r\nstart Zolt-Simulation\r\n/suite/bin/Zolt436-D.EXE " + t.work +
                                  "/sub/demo.EEP\r\n");
}

TEST(Handoff, ThePathNamesTheUploadWhereItLies)
{
    struct Case {
        std::string upload;  // as the run names it
        std::string want;    // below the work folder
    } cases[] = {
        {"SUB/Demo.eep", "/sub/demo.EEP"},  // written into the folder found without case
        {"sub/x/../demo.EEP", "/sub/demo.EEP"},
        {"./new/demo.EEP", "/new/demo.EEP"},  // not written (yet): the name as it is
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write("sub/demo.EEP", "upload");
        CompileContext& ctx = t.fresh();
        FakeSystem sys;
        sys.install(ctx);
        sys.programs = {"/suite/bin/Zolt436-D.EXE"};
        ctx.module_row = MODULE_ZOLT436_D;
        ctx.options.simulator_program = "/suite/bin/Zolt436-D.EXE";
        ctx.upload_path = c.upload;
        EXPECT_TRUE(handoff_run(ctx, "start\r\n"));
        ASSERT_EQ(sys.started.size(), 1u);
        EXPECT_EQ(sys.started[0].back(), t.work + c.want) << c.upload;
    }
}

TEST(Handoff, MissingOrFailingProgramFailsTheRun)
{
    for (bool exists : {false, true}) {
        FrontTest t;
        CompileContext& ctx = t.fresh();
        FakeSystem sys;
        sys.install(ctx);
        if (exists)
            sys.programs = {"/x/sim"};
        sys.start_fails = exists;
        ctx.module_row = MODULE_ZOLT436_D;
        ctx.options.simulator_program = "/x/sim";
        ctx.upload_path = "/abs/demo.EEP";
        EXPECT_FALSE(handoff_run(ctx, "start\r\n")) << exists;
        EXPECT_TRUE(sys.started.empty());
        EXPECT_EQ(ctx.error_count, 0) << "a failed hand-off is no compile error";
        std::string want = exists ? "ERROR: cannot start /x/sim (no permission)\r\n"
                                  : "ERROR: cannot open /x/sim\r\n";
        EXPECT_NE(t.host.console.find(want), std::string::npos) << t.host.console;
    }
}

TEST(Handoff, RunningWindowOfTheModelGetsThePath)
{
    struct Case {
        int row;
        std::string model;  // the model's name at hand-off time
        bool running;
    } cases[] = {
        {MODULE_ZOLT436_D, "Zolt436-D", true},
        {MODULE_ZOLT418_C, "Zolt418", true},  // the upload header cut the name
        {MODULE_ZOLT422_D, "Zolt422-D", false},
        {-1, "", false},
    };
    for (const Case& c : cases) {
        FrontTest t;
        CompileContext& ctx = t.fresh();
        FakeSystem sys;
        sys.install(ctx);
        if (c.running)
            sys.windows = {"Other", c.model};
        ctx.module_row = c.row;
        ctx.model_name = c.model;
        ctx.upload_path = "demo.EEP";
        EXPECT_TRUE(handoff_run(ctx, "start\r\n"));
        EXPECT_TRUE(sys.started.empty());
        if (c.running) {
            ASSERT_EQ(sys.opened.size(), 1u) << c.model;
            EXPECT_EQ(sys.opened[0].first, c.model);
            EXPECT_EQ(sys.opened[0].second, t.work + "/demo.EEP");
        } else {
            EXPECT_TRUE(sys.opened.empty());
        }
        EXPECT_EQ(t.host.console, "") << "nothing is said without a named program";
    }
}

// A wait for the simulator that lasts is said at once (which simulator, that the compile waits,
// how to stop it); a running window that has not taken the path at the wait's bound, or that
// went before it took it, fails the hand-off in words on every channel, and the run with it.
TEST(Handoff, AWaitThatLastsIsSaidAndAPathNotTakenFailsTheRun)
{
    const std::string wait_window = "waiting for the simulator Zolt436-D to take $UP (up to 60 s; "
                                    "Ctrl-C stops the wait)\r\n";
    const std::string wait_start = "waiting for /suite/bin/Zolt436-D.EXE to show $UP (Ctrl-C "
                                   "stops the wait)\r\n";
    struct Case {
        const char* name;
        bool named;  // a SIMULATOR line names the program
        HandoffOpen open;
        bool slow;
        bool ok;
        std::string said;  // after the start lines, $UP for the upload's full path
    } cases[] = {
        {"taken", false, HandoffOpen::TAKEN, false, true, ""},
        {"taken late", false, HandoffOpen::TAKEN, true, true, wait_window},
        {"not taken", false, HandoffOpen::NOT_TAKEN, true, false,
         wait_window + "ERROR: the simulator Zolt436-D has not taken $UP within 60 s (is it "
                       "stopped?)\r\n"},
        {"gone", false, HandoffOpen::GONE, false, false,
         "ERROR: the simulator Zolt436-D ended before it took $UP\r\n"},
        {"stopped", false, HandoffOpen::STOPPED, false, false,
         "ERROR: the wait for the simulator Zolt436-D to take $UP was stopped\r\n"},
        {"started late", true, HandoffOpen::TAKEN, true, true, wait_start},
    };
    for (const Case& c : cases) {
        FrontTest t;
        CompileContext& ctx = t.fresh();
        ctx.options.editor_window = 77;
        FakeSystem sys;
        sys.install(ctx);
        sys.windows = {"Zolt436-D"};
        sys.open = c.open;
        sys.slow = c.slow;
        sys.programs = {"/suite/bin/Zolt436-D.EXE"};
        ctx.module_row = MODULE_ZOLT436_D;
        ctx.model_name = "Zolt436-D";
        if (c.named)
            ctx.options.simulator_program = "/suite/bin/Zolt436-D.EXE";
        ctx.upload_path = "demo.EEP";
        EXPECT_EQ(handoff_run(ctx, "start\r\n"), c.ok) << c.name;
        std::string said = c.said;
        for (size_t at; (at = said.find("$UP")) != std::string::npos;)
            said.replace(at, 3, t.work + "/demo.EEP");
        const std::string started =
            c.named ? "start\r\n/suite/bin/Zolt436-D.EXE " + t.work + "/demo.EEP\r\n" : "";
        EXPECT_EQ(t.host.console, started + said) << c.name;
        for (size_t at = 0, end; (end = said.find("\r\n", at)) != std::string::npos; at = end + 2)
            EXPECT_NE(t.host.editor.find("[" + said.substr(at, end + 2 - at) + "]"),
                      std::string::npos)
                << c.name << ": " << t.host.editor;
        EXPECT_EQ(ctx.error_count, 0) << c.name;
    }
}

// A running simulator window that never gets to its messages (a stopped simulator), reached
// over the link as the compiler reaches it: the wait is said once it lasts, before the error,
// and the hand-off fails at the bound.
TEST(Handoff, AStoppedRunningWindowIsSaidAtOnceAndFailsTheHandOffAtTheBound)
{
    FrontTest t;
    const std::string dir = t.work + "/link";
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);  // private, as a link's
    LinkPtr simulator = link_open(dir), compiler = link_open(dir);
    ASSERT_TRUE(simulator && compiler);
    const uint32_t window = link_create(*simulator, "Zolt436-D", "QV Zolt436-D simulator",
                                        [](const LinkMessage&) { return 0; });
    ASSERT_NE(window, 0u);
    CompileContext& ctx = t.fresh();
    ctx.io.link = compiler.get();
    constexpr int BOUND_MS = APP_SAY_WAIT_MS + 3000;
    ctx.io.handoff.take_wait_ms = BOUND_MS;
    const auto t0 = std::chrono::steady_clock::now();
    long long said_at = -1;
    const auto console = ctx.io.console_write;
    ctx.io.console_write = [&](std::string_view text, bool error) {
        if (said_at < 0 && text.find("waiting") != std::string_view::npos)
            said_at = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - t0)
                          .count();
        console(text, error);
    };
    ctx.module_row = MODULE_ZOLT436_D;
    ctx.model_name = "Zolt436-D";
    ctx.upload_path = "demo.EEP";
    EXPECT_FALSE(handoff_run(ctx, "start\r\n"));
    const std::string upload = t.work + "/demo.EEP";
    EXPECT_EQ(t.host.console, "waiting for the simulator Zolt436-D to take " + upload +
                                  " (up to 5 s; Ctrl-C stops the wait)\r\nERROR: the simulator "
                                  "Zolt436-D has not taken " +
                                  upload + " within 5 s (is it stopped?)\r\n");
    // Said once the wait lasted (app_wait_taken's own tests show it comes then, not at the end).
    EXPECT_GE(said_at, APP_SAY_WAIT_MS);
    link_destroy(*simulator, window);
}

// A running simulator window that gets to its messages only after seconds (a loaded machine):
// the hand-off ends once it has taken the upload's path, not when the link's usual wait for an
// answer runs out, so that a programming over its COM port never begins before its own upload.
TEST(Handoff, ASlowRunningWindowHasTakenThePathWhenTheHandOffEnds)
{
    std::string dir = (std::filesystem::temp_directory_path() / "handoff-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    LinkPtr simulator = link_open(dir), compiler = link_open(dir);
    ASSERT_TRUE(simulator && compiler);
    std::atomic<bool> taken{false};
    PipeTextAssembler assembler(255);
    const uint32_t window =
        link_create(*simulator, "LOM450K-E", "QV LOM450K-E simulator", [&](const LinkMessage& m) {
            PipeText t;
            if (pipe_text_feed(assembler, m, t) == PipeFeed::TEXT && t.code == PIPE_TEXT_OPEN &&
                t.text == "/projects/e2e.DF")
                taken = true;
            return 0;
        });
    ASSERT_NE(window, 0u);
    std::atomic<bool> stop{false};
    std::thread serve([&] {
        // Busy elsewhere for well over the link's usual wait for an answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * LINK_SEND_TIMEOUT_MS));
        while (!stop)
            link_pump(*simulator, 5);
    });
    const HandoffHost host = handoff_system_host(compiler.get());
    EXPECT_EQ(host.open_in_window("LOM450K-E", "/projects/e2e.DF", [] {}), HandoffOpen::TAKEN);
    EXPECT_TRUE(taken) << "the hand-off ended before the simulator took the file";
    stop = true;
    serve.join();
    link_destroy(*simulator, window);
    compiler.reset();
    simulator.reset();
    std::filesystem::remove_all(dir);
}

// The hand-off as the compiler does it (the system's finding and starting, no link: no window
// can be seen), with scripts standing in for the simulator. The compile waits for the start's
// end however long it takes; one that has not ended at the wait's bound (here shortened) is no
// success.
TEST(Handoff, ASimulatorThatEndsWithAnErrorAtItsStartFailsTheRunWithItsWords)
{
    struct Case {
        const char* name;
        const char* script;  // after "#!/bin/sh"
        bool ok;
        std::string said;  // after the start lines, $SIM for the program's path
    } cases[] = {
        {"fails", "echo 'sim: cannot connect to display' >&2\necho 'Available: offscreen'\nexit 1",
         false,
         "ERROR: $SIM ended before its window appeared (exit code 1):\r\n"
         "sim: cannot connect to display\r\nAvailable: offscreen\r\n"},
        {"aborts", "kill -ABRT $$", false,
         "ERROR: $SIM ended before its window appeared (signal 6 (Aborted))\r\n"},
        // A second instance hands the file to the first one and ends.
        {"hands-over", "echo 'handed over'\nexit 0", true, ""},
        // Showing no window that can be seen, nor ending: not known to have come up.
        {"stays", "echo $$ > \"$1.pid\"\nexec sleep 600", false,
         "ERROR: $SIM has not come up (no program link to see its window on, and it did not "
         "end within 300 ms); it runs on\r\n"},
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write(std::string("sim/") + c.name, std::string("#!/bin/sh\n") + c.script + "\n");
        const std::string sim = t.work + "/sim/" + c.name;
        ASSERT_EQ(chmod(sim.c_str(), 0755), 0);
        CompileContext& ctx = t.fresh();
        ctx.module_row = MODULE_ZOLT436_D;
        ctx.options.simulator_program = sim;
        ctx.upload_path = "demo.EEP";
        if (c.name == std::string("stays"))
            ctx.io.handoff.launch = [](const std::string& p, const std::vector<std::string>& a,
                                       const HandoffSaid&) {
                return app_launch_watched(nullptr, p, a, 300);
            };
        EXPECT_EQ(handoff_run(ctx, "start\r\n"), c.ok) << c.name;
        std::string said = c.said;
        if (size_t at = said.find("$SIM"); at != std::string::npos)
            said.replace(at, 4, sim);
        EXPECT_EQ(t.host.console, "start\r\n" + sim + " " + t.work + "/demo.EEP\r\n" + said)
            << c.name;
        EXPECT_EQ(ctx.error_count, 0) << c.name;
        const std::string pid_file = t.work + "/demo.EEP.pid";
        if (c.name == std::string("stays")) {
            ASSERT_TRUE(eventually([&] { return golden_read_file(pid_file).size() > 1; }));
            const pid_t pid = std::stoi(golden_read_file(pid_file));
            EXPECT_EQ(kill(pid, SIGKILL), 0) << "it was left running";
            // Reaped in the background: no zombie remains.
            EXPECT_TRUE(eventually(
                [&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }));
        }
    }
}
