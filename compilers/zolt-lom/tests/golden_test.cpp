// Golden-file runs of the Zolt compiler: every folder under tests/golden is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/handoff_sim.h"
#include "zolt-lom/zolt_profile.h"

namespace {

const std::string GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden";

// No simulator window runs during a golden run, and a simulator the source names is not
// started: its command line goes to "started.txt" in the run's folder instead.
void capture_handoff(CompileContext& ctx)
{
    HandoffHost& host = ctx.io.handoff;
    host.open_in_window = [](const std::string&, const std::string&) { return false; };
    const std::string record = ctx.io.work_dir + "/started.txt";
    host.launch = [record](const std::string& program, const std::vector<std::string>& args,
                           std::string&) {
        std::string text = program;
        for (const std::string& a : args)
            text += " " + a;
        golden_write_file(record, golden_read_file(record) + text + "\n");
        return true;
    };
}

int zolt_compile(HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(zolt_profile(), std::move(io));
    capture_handoff(ctx);
    return compiler_run(ctx, args);
}

class ZoltGolden : public testing::TestWithParam<std::string> {};

TEST_P(ZoltGolden, Run)
{
    golden_check(GOLDEN_DIR + "/" + GetParam(), zolt_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoltGolden, testing::ValuesIn(golden_cases(GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZoltGolden);

}  // namespace
