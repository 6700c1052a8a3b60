// Golden-file runs of the Zolt compiler: every folder under tests/golden is one run.
#include <gtest/gtest.h>

#include "frontend/compile_driver.h"
#include "golden.h"
#include "frontend/handoff_sim.h"
#include "zolt/zolt_profile.h"

namespace {

const std::string GOLDEN_DIR = std::string(DMS_TEST_DATA_DIR) + "/tests/golden";

// Each compile gets a context of its own that ends with the call, so the caller sees just the exit
// code and what went through io. The hand-off capture has to be in place before compiler_run
// starts.
int compile_with(const CompilerProfile& profile, HostIO io, const std::vector<std::string>& args)
{
    CompileContext ctx(profile, std::move(io));
    golden_capture_handoff(ctx);
    return compiler_run(ctx, args);
}

int zolt_compile(HostIO io, const std::vector<std::string>& args)
{
    return compile_with(zolt_profile(), std::move(io), args);
}

class ZoltGolden : public testing::TestWithParam<std::string> {};

TEST_P(ZoltGolden, Run)
{
    golden_check(GOLDEN_DIR + "/" + GetParam(), zolt_compile);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZoltGolden, testing::ValuesIn(golden_cases(GOLDEN_DIR)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return golden_test_name(info.param);
                         });
// googletest fails a parameterized suite that ends up without a single instance; this line lets an
// empty case list pass.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ZoltGolden);

}  // namespace
