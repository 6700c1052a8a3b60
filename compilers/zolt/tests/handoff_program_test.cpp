// The Zoltcompiler program handing its upload file on: a stand-in simulator program records
// how it was started, a window of the model's class receives the path with the open code,
// and a missing simulator fails the run with exit code 2.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "eventually.h"
#include "platform/clock.h"
#include "golden.h"
#include "proglink/link_core.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_text.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

const std::string COMPILER = std::string(DMS_BIN_DIR) + "/Zoltcompiler";
const std::string STUB = std::string(DMS_BIN_DIR) + "/../tests/zolt_sim_stub";

// Runs the compiler in dir; link (when given) is pumped while it runs. The exit code, or
// PROC_STILL_RUNNING when it did not end in time.
int run_compiler(const std::string& dir, const std::vector<std::string>& args, Link* link)
{
    std::vector<std::string> argv = {COMPILER};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcStart child = proc_start(argv, dir, ProcMode::Waitable);
    EXPECT_TRUE(child.ok()) << platform_failure_text(child.failure);
    if (!child.ok())
        return PROC_WAIT_FAILED;
    int code = PROC_STILL_RUNNING;
    eventually([&] { return (code = proc_wait(child.pid, 0)) != PROC_STILL_RUNNING; },
               std::chrono::seconds(60),
               [&] {
                   if (link)
                       link_pump(*link, 10);
                   else
                       eventually_pause();
               });
    return code;
}

// A private link directory for this test and the programs it starts.
struct PrivateLink {
    TempDir dir;
    LinkPtr link;
    PrivateLink()
    {
        const std::string path = dir.path + "/link";
        mkdir(path.c_str(), 0700);
        setenv("DMS_LINK_DIR", path.c_str(), 1);
        link = link_open(path);
    }
};

}  // namespace

TEST(HandoffProgram, StubSimulatorGetsTheUploadPathInItsDirectory)
{
    PrivateLink pl;
    ASSERT_TRUE(pl.link);
    TempDir dir;
    fs::create_directories(dir.path + "/proj");
    fs::create_directories(dir.path + "/sim");
    fs::copy_file(STUB, dir.path + "/sim/Zolt436-D");
    golden_write_file(dir.path + "/proj/demo.lmc",
                      "ZOLT436-D 'Stub'\r\nSIMULATOR <..\\sim\\Zolt436-D.EXE>\r\n");
    EXPECT_EQ(run_compiler(dir.path + "/proj", {"demo.lmc"}, pl.link.get()), 0);

    const std::string record = dir.path + "/sim/sim-record.txt";
    ASSERT_TRUE(eventually([&] { return fs::exists(record); }));
    const std::string sim_dir = fs::canonical(dir.path + "/sim").string();
    EXPECT_EQ(golden_read_file(record), "cwd " + sim_dir + "\narg " + sim_dir + "/Zolt436-D\narg " +
                                            fs::canonical(dir.path + "/proj").string() +
                                            "/demo.EEP\n");
}

TEST(HandoffProgram, RunningWindowOfTheModelReceivesThePath)
{
    PrivateLink pl;
    ASSERT_TRUE(pl.link);
    PipeTextAssembler assembler;
    std::vector<PipeText> texts;
    bool activated = false;
    uint32_t sim =
        link_create(*pl.link, "Zolt418", "QV Zolt418 simulator", [&](const LinkMessage& m) {
            if (m.kind == LINK_CTRL && m.msg == LINK_CTRL_ACTIVATE)
                activated = true;
            PipeText text;
            if (pipe_text_feed(assembler, m, text) == PipeFeed::TEXT)
                texts.push_back(text);
            return 0;
        });
    ASSERT_NE(sim, 0u);
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", "ZOLT418-C 'Window'\r\n");
    EXPECT_EQ(run_compiler(dir.path, {"main.zmc"}, pl.link.get()), 0);
    link_pump(*pl.link, 50);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].code, PIPE_TEXT_OPEN);
    EXPECT_EQ(texts[0].text, fs::canonical(dir.path).string() + "/main.EEP");
    EXPECT_TRUE(activated);
}

TEST(HandoffProgram, MissingSimulatorFailsTheRun)
{
    PrivateLink pl;
    ASSERT_TRUE(pl.link);
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc",
                      "ZOLT422-D\r\nSIMULATOR <nowhere\\Zolt422-D.EXE>\r\n");
    EXPECT_EQ(run_compiler(dir.path, {"main.zmc"}, pl.link.get()), 2);
    std::string log = golden_read_file(dir.path + "/main.log");
    EXPECT_NE(log.find("start Zolt-Simulation"), std::string::npos);
    EXPECT_NE(log.find("ERROR: cannot open " + fs::canonical(dir.path).string() +
                       "/nowhere/Zolt422-D.EXE\r\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(fs::exists(dir.path + "/main.EEP"));
}

// A running window of the model that never takes the path (a stopped simulator): the compile
// started by the editor says that it waits, fails at the hand-off's bound (shortened for the
// test) with exit code 2, and the editor's last line is "E R R O R".
TEST(HandoffProgram, StoppedWindowOfTheModelFailsTheRunAndTheEditorGetsError)
{
    PrivateLink pl;
    ASSERT_TRUE(pl.link);
    LinkPtr stopped = link_open(link_dir(*pl.link));
    ASSERT_TRUE(stopped);
    ASSERT_NE(link_create(*stopped, "Zolt418", "QV Zolt418 simulator",
                          [](const LinkMessage&) { return 0; }),
              0u);
    PipeTextAssembler assembler;
    std::vector<std::string> lines;
    const uint32_t editor =
        link_create(*pl.link, "LomEditor", "LomEditor", [&](const LinkMessage& m) {
            PipeText text;
            if (pipe_text_feed(assembler, m, text) == PipeFeed::TEXT)
                lines.push_back(text.text);
            return 0;
        });
    ASSERT_NE(editor, 0u);
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", "ZOLT418-C 'Window'\r\n");
    setenv("DMS_HANDOFF_WAIT_MS", "3000", 1);
    const int code =
        run_compiler(dir.path, {"-m" + std::to_string(editor), "main.zmc"}, pl.link.get());
    unsetenv("DMS_HANDOFF_WAIT_MS");
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(eventually([&] { return !lines.empty() && lines.back() == "E R R O R"; },
                           EVENTUALLY_DEADLINE, [&] { link_pump(*pl.link, 10); }));
    const std::string upload = fs::canonical(dir.path).string() + "/main.EEP";
    std::string all;
    for (const std::string& l : lines)
        all += l;
    EXPECT_NE(all.find("waiting for the simulator Zolt418 to take " + upload +
                       " (up to 3 s; Ctrl-C stops the wait)\r\nERROR: the simulator Zolt418 has "
                       "not taken " +
                       upload + " within 3 s (is it stopped?)\r\n"),
              std::string::npos)
        << all;
}
