// Golden-file runs of the ZoltTFT compiler: every folder under tests/golden is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "frontend/handoff_sim.h"
#include "golden.h"
#include "zolttft/tft_profile.h"

namespace {

const std::string GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden";

int tft_golden_compile(HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(zolttft_profile(), std::move(io));
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

class TftGolden : public testing::TestWithParam<std::string> {};

TEST_P(TftGolden, Run)
{
    golden_check(GOLDEN_DIR + "/" + GetParam(), tft_golden_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, TftGolden, testing::ValuesIn(golden_cases(GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(TftGolden);

}  // namespace
