// The example projects of examples/ compile without errors with their compilers, as a new
// user runs them (in a copy of the folder), and the ones with a SIMULATOR line hand the upload
// file to the simulator of their model.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "lom/lom_profile.h"
#include "lom450/lom450_profile.h"
#include "wexo/wexo_profile.h"
#include "zolt/zolt_profile.h"
#include "zolt450/zolt450_profile.h"
#include "zolttft/tft_profile.h"

namespace fs = std::filesystem;

namespace {

// One row of the table below. The rows fill it by position, so the order of the fields must match
// theirs.
struct Example {
    const char* folder;  // under examples/
    const char* source;
    // Held as a function and called in the test body, so building the table calls no profile.
    const CompilerProfile& (*profile)();
    const char* upload;
    // Must not be null: the test reads its first character to choose the case.
    const char* simulator;  // the model its SIMULATOR line names; "" without one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Example.
void PrintTo(const Example& e, std::ostream* os)
{
    *os << e.folder << "/" << e.source;
}

class Examples : public testing::TestWithParam<Example> {};

TEST_P(Examples, CompileWithoutErrors)
{
    const Example& e = GetParam();
    TempDir dir;
    // Copying a directory puts its contents straight into dir.path, so source and upload file are
    // named there without the example's folder.
    fs::copy(fs::path(DMS_TEST_DATA_DIR) / "../../examples" / e.folder, dir.path,
             fs::copy_options::recursive);
    CapturedHost host;
    HostIO io = host.io(dir.path);
    io.program_dir = DMS_BIN_DIR;
    CompileContext ctx(e.profile(), std::move(io));
    golden_capture_handoff(ctx);
    // Every program asked for counts as found under the name given, so the result does not depend
    // on which simulators are built.
    ctx.io.handoff.find_program = [](const std::string& program) { return program; };

    EXPECT_EQ(compiler_run(ctx, {e.source}), EXIT_COMPILED) << host.console;
    EXPECT_TRUE(fs::exists(dir.path + "/" + e.upload)) << host.console;
    const std::string started = golden_read_file(dir.path + "/started.txt");
    // The whole text is compared, so a second start would fail too; lom/demo.lmc expects one line,
    // LOM436-D.EXE under DMS_BIN_DIR followed by the path of demo.EEP.
    if (*e.simulator)
        EXPECT_EQ(started, std::string(DMS_BIN_DIR) + "/" + e.simulator + ".EXE " + dir.path + "/" +
                               e.upload + "\n");
    else
        EXPECT_EQ(started, "");
}

INSTANTIATE_TEST_SUITE_P(
    All, Examples,
    testing::Values(Example{"zolt", "demo.lmc", zolt_profile, "demo.EEP", ""},
                    Example{"zolt", "demo-sim.lmc", zolt_profile, "demo-sim.EEP", "Zolt436-D"},
                    Example{"zolt", "demo418.lmc", zolt_profile, "demo418.EEP", ""},
                    Example{"lom", "demo.lmc", lom_profile, "demo.EEP", "LOM436-D"},
                    Example{"lom450", "demo.lmc", lom450_profile, "demo.DF", "LOM450-E"},
                    Example{"lom450", "colour.lmc", lom450_profile, "colour.DF", "LOM450K-E"},
                    Example{"zolt450", "demo.lmc", zolt450_profile, "demo.DF", ""},
                    Example{"zolttft", "demo.lmc", zolttft_profile, "demo.DF", ""},
                    Example{"wexo", "demo.lmc", wexo_profile, "demo.EEP", ""}),
    [](const auto& info) {
        // Test names must be unique and hold only letters, digits and underscores: zolt with
        // demo-sim.lmc becomes zolt_demo_sim_lmc.
        std::string name = std::string(info.param.folder) + "_" + info.param.source;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

}  // namespace
