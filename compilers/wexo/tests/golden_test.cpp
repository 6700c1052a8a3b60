// Golden-file runs of the Wexo compiler: every folder under tests/golden is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "frontend/handoff_sim.h"
#include "golden.h"
#include "wexo/wexo_profile.h"

namespace {

const std::string GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden";

// Runs one case in a fresh context, which takes over the host interface. The handoff capture has
// to be in place before compiler_run() starts.
int wexo_golden_compile(HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(wexo_profile(), std::move(io));
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

class WexoGolden : public testing::TestWithParam<std::string> {};

TEST_P(WexoGolden, Run)
{
    golden_check(GOLDEN_DIR + "/" + GetParam(), wexo_golden_compile);
}

// Each folder becomes a test named after it, so a new case needs no code here.
INSTANTIATE_TEST_SUITE_P(Cases, WexoGolden, testing::ValuesIn(golden_cases(GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
// Without this, GoogleTest reports a failure when the golden folder yields no cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WexoGolden);

}  // namespace
