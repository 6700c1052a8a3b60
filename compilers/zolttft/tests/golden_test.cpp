// Golden-file runs of the ZoltTFT and Wexo compilers: every folder under tests/golden is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/handoff_sim.h"
#include "zolttft-wexo/tft_profile.h"
#include "zolttft-wexo/wexo_profile.h"

namespace {

const std::string GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden";

// Cases whose folder begins with "wexo_" run the Wexo compiler, the others the ZoltTFT one.
GoldenCompiler compiler_for(const std::string& name)
{
    const CompilerProfile& profile =
        name.rfind("wexo_", 0) == 0 ? wexo_profile() : zolttft_profile();
    return [&profile](HostIO io, const std::vector<std::string>& args) {
        CompileContext ctx(profile, std::move(io));
        golden_capture_handoff(ctx);
        return compiler_run(ctx, args);
    };
}

class TftGolden : public testing::TestWithParam<std::string> {};

TEST_P(TftGolden, Run)
{
    golden_check(GOLDEN_DIR + "/" + GetParam(), compiler_for(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TftGolden, testing::ValuesIn(golden_cases(GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TftGolden);

}  // namespace
